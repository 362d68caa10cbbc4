// Texts of the format masks' messages. The three "cannot appear" texts are shown with the
// offending character appended.
#include "zmutl01/resources/resources.h"

#include "platform/kernel/resource.h"
#include "zmutl01/include/zb_msk.h"

namespace {

// Pairs the message ids of the format masks with their English texts and hands the whole table out
// as one span. Neighbouring literals such as those for the exponent digits are joined into one
// string, so the space at the end of a piece is part of the text. The last three texts end in a
// colon and a space so that the appended character stands apart.
const win::StringResource kMaskStrings[] = {
    {kMsgMaskTooLong, "Your format mask is too long, the limit is 79 characters."},
    {kMsgMaskExponentSign,
     "The E format character must be followed by a sign character; + or -.  For Example, '0.00E+00'."},
    {kMsgMaskExponentDigits,
     "The E format character must be followed by one or more digits to display the exponent.  For Example, "
     "'0.00E+00'."},
    {kMsgMaskQuote, "The quoted string in your format mask is missing the second quotation mark."},
    {kMsgMaskScaleOperator,
     "The scale command must be followed by '*' for multiply or by '/' for divide.  For Example, '[S*1000]'."},
    {kMsgMaskScaleNumber,
     "The scale operator must be followed by a number that is a power of ten; 10, 100, 1000, etc.  For Example, "
     "'[S*1000]'."},
    {kMsgMaskCommandEnd, "A command in your format mask is missing the ']' end command character.  For Example, "
                         "'[S*1000]'."},
    {kMsgMaskPartialValue, "Partial values cannot be formatted or converted."},
    {kMsgMaskBadDate, "You attempted to format or convert a date value that is not a valid date."},
    {kMsgMaskDateChar, "This character cannot appear in a date format string: "},
    {kMsgMaskNumberChar, "This character cannot appear in a number format string: "},
    {kMsgMaskGeneralChar, "This character cannot appear in a general format string: "},
};


}  // namespace

// The span refers to the static array without copying it, so it stays usable while the library is
// loaded.
std::span<const win::StringResource> mskStringTable() { return kMaskStrings; }
