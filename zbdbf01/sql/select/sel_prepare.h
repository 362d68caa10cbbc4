// Preparing a statement: the statement is compiled from the driver's own copy of the SQL text, with
// its date escapes translated, so the caller's text is never written. A SELECT is compiled here;
// the other statements have a compiler of their own.
#pragma once

struct DbfConnection;
struct DbfStatement;

// Compiles the text and appends the statement to the connection's live statements. Raises the
// compilers' messages (3800 for a statement that is not compiled here).
DbfStatement* selPrepare(DbfConnection* connection, const char* sql);
