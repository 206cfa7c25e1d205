// The chart's axes: sample times on a continuous millisecond scale, round
// time steps with local date and time labels, and round 1-2-5 value steps.
//
// The recorder stores local wall-clock time, so a sample's time is shown as
// it stands, without a time zone; the millisecond scale counts from the start
// of day 1 (1 January 0001), so midnights and whole days are multiples of
// 86,400,000 and a step that divides a day falls on round times of every day.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "recording/record_interval.h"
#include "recording/sample_time.h"

namespace zet::preview {

// The sample-time scale (recording/record_interval.h).
using zet::kMsPerDay;
using zet::SampleMs;
using zet::sampleMs;

struct CivilTime {
    int year = 1;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

// Calendar fields of a point on the scale (proleptic Gregorian); times before
// day 1 or after year 9999 are clamped to those ends.
CivilTime civilTime(SampleMs at) noexcept;

// The point on the scale of calendar fields; nullopt for fields out of range
// (month 13, 31 February, hour 24, year outside 1..9999).
std::optional<SampleMs> sampleMsOf(const CivilTime& time) noexcept;

// "YYYY-MM-DDTHH:MM:SS" (a blank accepted instead of T) as a point on the
// scale; nullopt for any other text or a date or time that does not exist.
std::optional<SampleMs> parseLocalDateTime(std::string_view text) noexcept;

// A time as an operator types it for a range's end: a date and time,
// "DD.MM.YYYY HH:MM[:SS]" (as the chart and the messages show times) or
// "YYYY-MM-DD HH:MM[:SS]" (T accepted instead of the blank), or a time of
// day alone, "HH:MM[:SS]". The hour, the day and the month may have one
// digit; blanks around the text are ignored.
struct TypedTime {
    SampleMs at = 0;         // a point on the scale, or with timeOfDay the milliseconds since midnight
    bool timeOfDay = false;  // no date given: it lies on a day the caller chooses
    friend bool operator==(const TypedTime&, const TypedTime&) = default;
};
// nullopt for any other text, or a date or time that does not exist.
std::optional<TypedTime> parseTypedTime(std::string_view text) noexcept;

std::string formatDate(SampleMs at);      // "01.03.2024"
std::string formatTime(SampleMs at);      // "23:59:05"
std::string formatDateTime(SampleMs at);  // "01.03.2024 23:59:05"
// A length of time: "45 с", "12 мин 05 с", "3 ч 02 мин 09 с", "2 сут 3 ч 02 мин".
std::string formatDuration(std::int64_t milliseconds);

struct TimeTick {
    SampleMs at = 0;
    std::string label;      // time of day, or the date for steps of days
    std::string dateLabel;  // the date under the first tick and where the date changes; else empty
};

struct TimeAxis {
    std::int64_t stepMs = 0;
    std::vector<TimeTick> ticks;  // every multiple of the step in [from, to]
};

// Round time steps (10 ms to a year, then whole years) over [from, to] drawn on `pixels`
// pixels: the smallest step that keeps ticks at least `minSpacing` apart.
TimeAxis timeAxis(SampleMs from, SampleMs to, double pixels, double minSpacing = 90.0);

struct ValueAxis {
    double low = 0.0;   // the axis' bottom: a multiple of the step, or the data's
                        // minimum less a margin when that multiple is over half a step below it
    double high = 1.0;  // its top, alike
    double step = 1.0;  // 1, 2 or 5 x 10^k
    int decimals = 0;   // what the step needs
    std::vector<double> ticks;
    std::vector<std::string> labels;  // "%.*f" of each tick, full stop, never "-0"
};

// A value axis covering [dataMin, dataMax] on `pixels` pixels with ticks on
// round values at least `minSpacing` apart. A range of values at or above 0 that starts near
// 0 begins at 0; a constant gets a span around it; no finite data gives 0..1.
ValueAxis valueAxis(double dataMin, double dataMax, double pixels, double minSpacing = 32.0);

}  // namespace zet::preview
