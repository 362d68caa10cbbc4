// The texts of reading and the national settings: month and weekday names, the national date
// letters, and the messages of reading. A translated library carries its own names here, and may
// add the alternative lists (22301, 22303, 22305, 22307), such as genitive month names.
#include "zmutl01/resources/resources.h"

#include "platform/kernel/resource.h"
#include "zmutl01/foundation/intl_names.h"
#include "zmutl01/include/zb_bcv_parse.h"

namespace {

constexpr win::StringResource kIntlStrings[] = {
    {kStrMonthAbbreviations, "janfebmaraprmayjunjulaugsepoctnovdec"},
    {kStrMonthNames, "january,february,march,april,may,june,july,august,september,october,november,december"},
    {kStrWeekdayAbbreviations, "sunmontuewedthufrisat"},
    {kStrWeekdayNames, "sunday,monday,tuesday,wednesday,thursday,friday,saturday"},
    {kStrDateLetters, "ymdhis"},
    {kMsgParseExponentTooLarge, "The value being converted has an exponent that is too large."},
    {kMsgParseBadYear, "The date contains an invalid year."},
    {kMsgParseBadMonth, "The date contains an invalid month."},
    {kMsgParseBadDay, "The date contains an invalid day."},
    {kMsgParseBadHour, "The date contains an invalid hour."},
    {kMsgParseBadMinute, "The date contains an invalid minute."},
    {kMsgParseBadSecond, "The date contains an invalid second."},
    {kMsgParseBadFraction, "The date contains invalid fractional seconds."},
    {kMsgParseNotNumber, "This string cannot be converted to a number: "},
    {kMsgParseNotDate, "Could not convert to a date value: "},
};

}  // namespace

std::span<const win::StringResource> intlStringTable() { return kIntlStrings; }
