#pragma once
// An automation date: days since 30 December 1899 00:00, the fraction the time of
// day, whole seconds only, with a valid/invalid status.
#include <functional>
#include <string>
#include <string_view>

class DateTime {
 public:
  enum Status { valid = 0, invalid = 1 };

  DateTime() = default;  // value 0, valid: 30 December 1899, 00:00
  DateTime(int year, int month, int day, int hour, int minute, int second);

  // The local time now, as the clock tells it: the system's, unless one was
  // set (a test fixing the names new notes get).
  static DateTime Now();
  using Clock = std::function<DateTime()>;
  static void SetClock(Clock clock);
  static DateTime FromValue(double value, Status status = valid);

  bool IsLaterThan(const DateTime& other) const;
  // strftime pattern into a 256-byte buffer; "Invalid DateTime" when invalid.
  std::string Format(std::string_view pattern) const;

  double Value() const { return value_; }
  Status GetStatus() const { return status_; }
  bool IsValid() const { return status_ == valid; }

  friend bool operator==(const DateTime&, const DateTime&) = default;

 private:
  double value_ = 0.0;
  Status status_ = valid;
};
