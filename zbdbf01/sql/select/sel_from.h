// The FROM list of a SELECT: each table with its options and index list is opened and becomes a
// use of the statement, in FROM order, with its alias.
#pragma once

#include <cstdint>

class SelText;
struct DbfStatement;

// Reads the FROM list at the text position (after the word FROM) up to the first token that
// follows a table and is not a comma.
void selCompileFromList(DbfStatement* statement, SelText& text, uint16_t partFlags);
