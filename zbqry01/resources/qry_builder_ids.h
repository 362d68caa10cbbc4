// Names and control ids of the builder's menu, accelerators and dialogs.
#pragma once

inline constexpr const char* kBldMainDialog = "SQLBLD_MAIN";
inline constexpr const char* kBldParamsDialog = "SQLBLD_PARAMS";

// The overview "SQLBLD_MAIN".
constexpr int kOvIdTables = 100;
constexpr int kOvIdFields = 101;
constexpr int kOvIdSort = 102;
constexpr int kOvIdWhere = 103;
constexpr int kOvIdGroup = 104;
constexpr int kOvIdHaving = 105;
constexpr int kOvIdBand = 106;
constexpr int kOvIdDistinct = 107;
constexpr int kOvIdJoins = 108;
constexpr int kOvIdJoinsLabel = 109;
constexpr int kBldIdHelp = 10;

// The parameter dialog "SQLBLD_PARAMS".
constexpr int kPrIdName = 101;
constexpr int kPrIdFirstType = 103;  // Character; 103 to 108 are the types 1 to 6
constexpr int kPrIdLastType = 108;
constexpr int kPrIdLabel = 110;
constexpr int kPrIdDefault = 112;
constexpr int kPrIdFormat = 114;
constexpr int kPrIdLexical = 115;
