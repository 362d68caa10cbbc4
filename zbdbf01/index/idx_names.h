// Naming, choosing, listing and describing indexes: the controlling index of a use by name, the
// names of a use's open indexes and tags, detaching a use from its index files, and what an
// index file or MDX tag holds (key expression, flags, tag names) without opening it for a table.
#pragma once

#include <cstdint>
#include <string>

struct DbfTableUse;

// True when two names are equal but for ANSI case.
bool idxSameName(const std::string& a, const std::string& b);
// 1 when the text is DESCEND( ... ), with the text cut to the inner expression in place; else 0
// with the text unchanged.
int16_t idxParseDescend(char* text);

// Makes the named index or tag (leading blanks skipped, case-blind: an MDX tag name or the base
// name of an NDX or NTX file) the use's controlling one; an empty name clears it. 1216 when none
// of the use's open indexes has the name.
void idxSetOrder(DbfTableUse* use, const char* name);
// The name of the n-th (from 0) open index file of the use (name and extension), or with perTag
// of its n-th tag (MDX tag name, or the base name of an NDX or NTX file); empty when none.
std::string idxNameAt(DbfTableUse* use, uint16_t n, bool perTag);
// Detaches the use from the named index file (base name and extension compared) or from all
// (null); 1219 when a name matches none. The files stay open in the table's list.
void idxCloseByName(DbfTableUse* use, const char* name);

// The key expression of an index file or MDX tag and its flags (2 descending, 1 unique); an
// empty text when the file or tag cannot be read. oem: the connection's tables are in the IBM PC
// character set (names and expressions are OEM in the files).
void idxDescribe(bool oem, const char* fileName, const char* tagName, std::string* text,
                 uint16_t* flags);
// The tag names of an MDX file, each in an 11-character slot followed by NUL. Non-zero (nothing
// listed) for a name whose extension is not MDX; an empty list when the file cannot be read.
int16_t idxListTags(bool oem, const char* fileName, std::string* out);

// The name with its extension (if any, after the last path separator) replaced by ext.
std::string idxWithExtension(std::string name, const char* ext);
