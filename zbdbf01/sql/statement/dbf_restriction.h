// Restrictions set on a prepared statement (see dbf_restriction.cpp).
#pragma once

struct DbfStatement;

// Replaces (add false) the statement's restriction by the compiled text (none for null), or joins
// the text to it with AND (add true; as a replacement when there is none). Raises the compiler's
// messages; the statement runs afresh on its next fetch.
void dbfSetRestriction(DbfStatement* statement, const char* text, bool add);
