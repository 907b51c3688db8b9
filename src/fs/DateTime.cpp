#include "fs/DateTime.h"

#include <cmath>
#include <cstdint>
#include <ctime>
#include <string>

namespace {

// The calendar range an automation date covers: 1 January 100 to 31 December 9999.
constexpr int kMinYear = 100;
constexpr int kMaxYear = 9999;
constexpr std::int64_t kSecondsPerDay = 86400;

// Days since 1 January 1970 of a proleptic Gregorian date (H. Hinnant's
// days_from_civil). Month must be 1..12; the day may run past the month's end,
// which rolls over, and the caller's round trip catches it.
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
  y -= m <= 2 ? 1 : 0;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t mp = (m + 9) % 12;
  const std::int64_t doy = (153 * mp + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

struct Civil {
  std::int64_t year;
  int month;
  int day;
};

Civil CivilFromDays(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {yoe + era * 400 + (m <= 2 ? 1 : 0), m, d};
}

// Day 0 of the automation date, 30 December 1899, counted from 1970.
const std::int64_t kEpochDays = DaysFromCivil(1899, 12, 30);

struct Parts {
  std::int64_t year;
  int month, day, hour, minute, second;
  int dayOfWeek;  // 0 = Sunday
  int dayOfYear;  // 0-based
};

// Before day 0 the automation date counts days down but the time of day up:
// -1.25 is 29 December 1899, 06:00. The integer part is the day, the magnitude
// of the fraction the time.
bool PartsFromValue(double value, Parts& out) {
  if (!std::isfinite(value)) return false;
  const double minValue = static_cast<double>(DaysFromCivil(kMinYear, 1, 1) - kEpochDays);
  const double maxValue = static_cast<double>(DaysFromCivil(kMaxYear + 1, 1, 1) - kEpochDays);
  if (value <= minValue - 1 || value >= maxValue) return false;
  std::int64_t days = static_cast<std::int64_t>(value);  // toward zero
  std::int64_t secs = std::llround(std::fabs(value - static_cast<double>(days)) *
                                   static_cast<double>(kSecondsPerDay));
  if (secs >= kSecondsPerDay) {
    secs -= kSecondsPerDay;
    days += value < 0 ? -1 : 1;
  }
  const std::int64_t unixDays = days + kEpochDays;
  const Civil c = CivilFromDays(unixDays);
  if (c.year < kMinYear || c.year > kMaxYear) return false;
  out.year = c.year;
  out.month = c.month;
  out.day = c.day;
  out.hour = static_cast<int>(secs / 3600);
  out.minute = static_cast<int>(secs / 60 % 60);
  out.second = static_cast<int>(secs % 60);
  // 1 January 1970 was a Thursday.
  out.dayOfWeek = static_cast<int>(((unixDays % 7) + 11) % 7);
  out.dayOfYear = static_cast<int>(unixDays - DaysFromCivil(c.year, 1, 1));
  return true;
}

bool ValueFromParts(int year, int month, int day, int hour, int minute, int second,
                    double& out) {
  if (year < kMinYear || year > kMaxYear || month < 1 || month > 12) return false;
  const std::int64_t days = DaysFromCivil(year, month, day) - kEpochDays;
  const std::int64_t secs = std::int64_t{hour} * 3600 + std::int64_t{minute} * 60 + second;
  const double fraction = static_cast<double>(secs) / static_cast<double>(kSecondsPerDay);
  out = days >= 0 ? static_cast<double>(days) + fraction : static_cast<double>(days) - fraction;
  return true;
}

}  // namespace

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second) {
  double value = 0.0;
  Parts back{};
  // Valid only when the parts come back unchanged: 30 February, month 13 or
  // hour 24 give an invalid value, never a rolled-over one.
  if (ValueFromParts(year, month, day, hour, minute, second, value) &&
      PartsFromValue(value, back) && back.year == year && back.month == month &&
      back.day == day && back.hour == hour && back.minute == minute && back.second == second) {
    value_ = value;
    status_ = valid;
  } else {
    value_ = 0.0;
    status_ = invalid;
  }
}

namespace {
DateTime::Clock& TheClock() {
  static DateTime::Clock clock;
  return clock;
}
}  // namespace

void DateTime::SetClock(Clock clock) { TheClock() = std::move(clock); }

DateTime DateTime::Now() {
  if (TheClock()) return TheClock()();
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (now == static_cast<std::time_t>(-1) || localtime_r(&now, &local) == nullptr)
    return FromValue(0.0, invalid);
  return DateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min, local.tm_sec);
}

DateTime DateTime::FromValue(double value, Status status) {
  DateTime result;
  result.value_ = value;
  result.status_ = status;
  return result;
}

bool DateTime::IsLaterThan(const DateTime& other) const {
  if (!IsValid() || !other.IsValid()) return false;
  return value_ > other.value_;
}

std::string DateTime::Format(std::string_view pattern) const {
  Parts p{};
  if (!IsValid() || !PartsFromValue(value_, p)) return "Invalid DateTime";
  std::tm tm{};
  tm.tm_year = static_cast<int>(p.year - 1900);
  tm.tm_mon = p.month - 1;
  tm.tm_mday = p.day;
  tm.tm_hour = p.hour;
  tm.tm_min = p.minute;
  tm.tm_sec = p.second;
  tm.tm_wday = p.dayOfWeek;
  tm.tm_yday = p.dayOfYear;
  tm.tm_isdst = -1;
  char buffer[256];
  const std::string fmt(pattern);
  // A result that does not fit the buffer (or an empty one) gives "".
  const std::size_t n = std::strftime(buffer, sizeof buffer, fmt.c_str(), &tm);
  return std::string(buffer, n);
}
