/*
 * Checks a date value that counts days from 1899-12-30 in a double, with the time of day as the
 * fraction, and then the file times read into it. The first tests build values from calendar parts
 * or raw numbers and compare validity, number, text and order. The later ones write files in a
 * temporary folder, in part stamp them through SetLocalMtime, and read them back with
 * File::GetLastWriteTime. Times go in through mktime and come out as local time, so the expected
 * digits are calendar digits, not UTC.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <ctime>
#include <limits>
#include <string>

#include "fs/DateTime.h"
#include "fs/FileOps.h"
#include "support/TempDir.h"

namespace {

struct PartsCase {
  int year, month, day, hour, minute, second;
  bool valid;
  double value;  // expected automation date when valid
};

TEST(DateTime, FromPartsValidityAndValue) {
  // The fraction is the share of 24 hours: 18:00 is 18/24 = 0.75, hence 45351.75. Before day zero
  // it still adds to the magnitude, so 06:00 on day -1 is -1.25 and not -0.75. The value of an
  // invalid row is not compared.
  const PartsCase cases[] = {
      {1899, 12, 30, 0, 0, 0, true, 0.0},
      {1899, 12, 30, 12, 0, 0, true, 0.5},
      {1899, 12, 29, 6, 0, 0, true, -1.25},  // days count down, the time up
      {1900, 1, 1, 0, 0, 0, true, 2.0},
      {2000, 1, 1, 0, 0, 0, true, 36526.0},
      {2024, 2, 29, 18, 0, 0, true, 45351.75},
      {9999, 12, 31, 23, 59, 59, true, 2958465.0 + 86399.0 / 86400.0},
      {2023, 2, 29, 0, 0, 0, false, 0},
      {2024, 2, 30, 0, 0, 0, false, 0},
      {1900, 2, 29, 0, 0, 0, false, 0},  // not a leap year
      {2024, 13, 1, 0, 0, 0, false, 0},
      {2024, 0, 1, 0, 0, 0, false, 0},
      {2024, 1, 0, 0, 0, 0, false, 0},
      {2024, 4, 31, 0, 0, 0, false, 0},
      {2024, 1, 1, 24, 0, 0, false, 0},
      {2024, 1, 1, 0, 60, 0, false, 0},
      {2024, 1, 1, 0, 0, 60, false, 0},
      {2024, 1, 1, -1, 0, 0, false, 0},
      {10000, 1, 1, 0, 0, 0, false, 0},
  };
  for (const PartsCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + "-" +
                 std::to_string(c.day) + " " + std::to_string(c.hour) + ":" +
                 std::to_string(c.minute) + ":" + std::to_string(c.second));
    const DateTime t(c.year, c.month, c.day, c.hour, c.minute, c.second);
    EXPECT_EQ(t.IsValid(), c.valid);
    if (c.valid) {
      // 1e-9 of a day is about 0.09 ms, while an error of one second would be about 0.0000116 and
      // fail.
      EXPECT_NEAR(t.Value(), c.value, 1e-9);
    }
  }
}

TEST(DateTime, FormatWritesTheStrftimePattern) {
  EXPECT_EQ(DateTime(2026, 3, 7, 9, 5, 3).Format("%Y%m%d%H%M%S"), "20260307090503");
  EXPECT_EQ(DateTime(1899, 12, 30, 0, 0, 0).Format("%Y%m%d%H%M%S"), "18991230000000");
  // This value is -1.25; taking its fraction as if time ran backwards would print 18:00.
  EXPECT_EQ(DateTime(1899, 12, 29, 6, 0, 0).Format("%Y-%m-%d %H:%M"), "1899-12-29 06:00");
  // Day of week and day of year come from the value too.
  EXPECT_EQ(DateTime(2000, 1, 1, 0, 0, 0).Format("%a %j"), "Sat 001");
  // The last second of a leap year: a fraction rounded up would roll over into the next day and
  // year.
  EXPECT_EQ(DateTime(2024, 12, 31, 23, 59, 59).Format("%a %j %T"), "Tue 366 23:59:59");
  // An empty pattern and a result that is too long both give an empty string, so a caller cannot
  // tell them apart.
  EXPECT_EQ(DateTime(2024, 1, 1, 0, 0, 0).Format(""), "");
  // A result longer than the 256-byte buffer gives nothing rather than a cut.
  EXPECT_EQ(DateTime(2024, 1, 1, 0, 0, 0).Format(std::string(300, 'x')), "");
}

TEST(DateTime, FormatOfAnInvalidValue) {
  const DateTime invalid(2024, 2, 30, 0, 0, 0);
  for (const char* pattern : {"%Y%m%d%H%M%S", "", "plain text"})
    EXPECT_EQ(invalid.Format(pattern), "Invalid DateTime") << pattern;
  // Values that break into no calendar date.
  EXPECT_EQ(DateTime::FromValue(std::numeric_limits<double>::quiet_NaN()).Format("%Y"),
            "Invalid DateTime");
  // 1e12 days is over two billion years, far past the year 9999.
  EXPECT_EQ(DateTime::FromValue(1e12).Format("%Y"), "Invalid DateTime");
  EXPECT_EQ(DateTime::FromValue(45351.75).Format("%Y%m%d%H%M%S"), "20240229180000");
}

TEST(DateTime, IsLaterThanIsStrictAndNeedsTwoValidValues) {
  const DateTime earlier(2024, 5, 1, 10, 0, 0);
  const DateTime later(2024, 5, 1, 10, 0, 1);
  EXPECT_TRUE(later.IsLaterThan(earlier));
  EXPECT_FALSE(earlier.IsLaterThan(later));
  EXPECT_FALSE(later.IsLaterThan(DateTime(2024, 5, 1, 10, 0, 1)));
  // As a bare number 99999 beats the 45413 and a fraction of 1 May 2024, so only the invalid
  // status can make this comparison false.
  const DateTime invalid = DateTime::FromValue(99999.0, DateTime::invalid);
  EXPECT_FALSE(invalid.IsLaterThan(earlier));
  EXPECT_FALSE(later.IsLaterThan(invalid));
  EXPECT_FALSE(later.IsLaterThan(DateTime(2024, 13, 1, 0, 0, 0)));
}

TEST(DateTime, NowIsTheLocalTimeToTheSecond) {
  // Two clock readings bracket Now(), so the test holds even if the second changes between the
  // calls.
  const std::time_t before = std::time(nullptr);
  const DateTime now = DateTime::Now();
  const std::time_t after = std::time(nullptr);
  ASSERT_TRUE(now.IsValid());
  // A whole number of seconds must come out, with room only for the rounding of the division by
  // 86400.
  EXPECT_DOUBLE_EQ(now.Value() * 86400.0, std::round(now.Value() * 86400.0));
  std::tm a{}, b{};
  localtime_r(&before, &a);
  localtime_r(&after, &b);
  const DateTime low(a.tm_year + 1900, a.tm_mon + 1, a.tm_mday, a.tm_hour, a.tm_min, a.tm_sec);
  const DateTime high(b.tm_year + 1900, b.tm_mon + 1, b.tm_mday, b.tm_hour, b.tm_min, b.tm_sec);
  // "Not later" stands for "at or before", so equal values pass when all three readings fall in
  // one second.
  EXPECT_FALSE(low.IsLaterThan(now));
  EXPECT_FALSE(now.IsLaterThan(high));
}

// Sets a file's modification time to a local calendar time, plus nanoseconds.
void SetLocalMtime(const std::string& path, int y, int mo, int d, int h, int mi, int s,
                   long nanoseconds = 0) {
  std::tm tm{};
  // tm counts years from 1900 and months from 0, so June 2021 is stored as 121 and 5.
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  // A negative value lets mktime work out whether daylight saving applies; 0 would shift summer
  // times by an hour in zones that have it.
  tm.tm_isdst = -1;
  timespec times[2];
  times[0].tv_sec = times[1].tv_sec = std::mktime(&tm);
  times[0].tv_nsec = times[1].tv_nsec = nanoseconds;
  // A failed ASSERT returns from this helper only; the calling test goes on.
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(LastWriteTime, IsTheLocalTimeOfTheLastWrite) {
  TempDir dir;
  const std::string file = dir.Write("a.txt", "x");
  SetLocalMtime(file, 2021, 6, 15, 10, 20, 30, 900000000);
  const DateTime t = File::GetLastWriteTime(file);
  ASSERT_TRUE(t.IsValid());
  EXPECT_EQ(t.Format("%Y%m%d%H%M%S"), "20210615102030");  // seconds cut, not rounded
}

TEST(LastWriteTime, MissingFileIsTheValidDayZero) {
  TempDir dir;
  const std::string path = dir / "gone.txt";
  // Absence is a valid value, since IsLaterThan answers false for an invalid one and a file that
  // appears would then go unnoticed.
  const DateTime missing = File::GetLastWriteTime(path);
  EXPECT_TRUE(missing.IsValid());
  EXPECT_EQ(missing.Value(), 0.0);
  EXPECT_EQ(missing.Format("%Y%m%d%H%M%S"), "18991230000000");
  // A file that appears where none was is later; a deleted one never is.
  const DateTime remembered = missing;
  dir.Write("gone.txt", "now here");
  const DateTime appeared = File::GetLastWriteTime(path);
  EXPECT_TRUE(appeared.IsLaterThan(remembered));
  EXPECT_FALSE(missing.IsLaterThan(appeared));
  // Named with a trailing separator, a file is not found either.
  EXPECT_EQ(File::GetLastWriteTime(path + "/").Value(), 0.0);
}

TEST(LastWriteTime, WritesWithinOneSecondAreEqual) {
  TempDir dir;
  const std::string first = dir.Write("first.txt", "1");
  const std::string second = dir.Write("second.txt", "2");
  SetLocalMtime(first, 2022, 1, 2, 3, 4, 5, 100000000);
  SetLocalMtime(second, 2022, 1, 2, 3, 4, 5, 800000000);
  const DateTime a = File::GetLastWriteTime(first);
  const DateTime b = File::GetLastWriteTime(second);
  EXPECT_EQ(a, b);
  EXPECT_FALSE(b.IsLaterThan(a));
  EXPECT_FALSE(a.IsLaterThan(b));
  // Only 0.2 s after the previous stamp of 5.8 s, yet in the next whole second and therefore
  // later.
  SetLocalMtime(second, 2022, 1, 2, 3, 4, 6);
  EXPECT_TRUE(File::GetLastWriteTime(second).IsLaterThan(a));
}

}  // namespace
