// The parameter dialog "SQLBLD_PARAMS": names, types, labels, default values and formats of the
// query's parameters, edited one at a time.
#pragma once

#include "platform/user/user.h"

class ParamList;
struct ParamItem;

// Runs the dialog on the item (null: the list's first parameter). With newType, or when the item
// has a name, the item's type becomes the type of parameters named in the dialog. 1 OK, 0 Cancel.
int bldEditParameter(ParamList& list, ParamItem* item, bool newType);
// Enables the Date, Time, Date-Time and Logical buttons by the types the data source has.
void bldParamDlgEnableTypes(win::HWND dialog);
