// The job chart's curves in the units a crew reads them in: one row per
// curve, with the catalogue channel it shows, its quantity and unit, and the
// factor that turns the recorded value into that unit.
//
// The recorder stores depth in metres, the tubing speed in m/s, the
// pressures in MPa and the load in tens of kN (about tonnes); the chart
// shows m, m/min, bar and kN (the database's units for the channels it
// carries). The same table names and scales the chart (both previews, its
// readout, the summary line, the SVG), the job summary, the PDF report and
// the workbook, so a number reads the same wherever it is shown. The factor
// is applied as every output applies its own (scaledSample: the store's
// value x factor x 0.01), so a curve's value is bit for bit the .mdb's for
// the channels the database carries.
//
// Constant data built at compile time; the lookups neither fail nor keep
// state, and any thread may call them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "catalogue/channel_catalogue.h"
#include "recording/recording_store.h"

namespace zet {

struct CurveRow {
    std::int32_t channel;       // catalogue channel number
    std::string_view quantity;  // the catalogue's long name, UTF-8: "Глубина"
    std::string_view unit;      // "м", "м/мин", "bar", "кН"
    double factor;              // unit value = recorded value x factor
};

// In the chart's drawing order.
inline constexpr std::array<CurveRow, 6> chartCurves{{
    {4, "Глубина", "м", 1.0},
    {5, "Скорость движения трубы", "м/мин", 60.0},  // m/s x 60; the .6110 field is 600 x (tenths)
    {2, "Давление циркуляции", "bar", 10.0},        // MPa x 10
    {1, "Давление устьевое", "bar", 10.0},
    {15, "Давление насоса", "bar", 10.0},
    {3, "Нагрузка", "кН", 10.0},
}};

// Catalogue numbers of the curves the job's phases are read from.
inline constexpr std::int32_t kDepthChannel = 4;
inline constexpr std::int32_t kSpeedChannel = 5;

// The row of a chart curve; nullptr for a channel that is not one.
constexpr const CurveRow* chartCurve(std::int32_t channel) noexcept {
    for (const CurveRow& row : chartCurves)
        if (row.channel == channel) return &row;
    return nullptr;
}

// The analog input (0..15) whose state tells whether the readings of
// catalogue channel `channel` are valid: the input that gates the channel's
// field of the older recorder's record. nullopt when no input governs it
// (depth, speed, load, operating hours) or the layout has no such channel.
constexpr std::optional<std::int32_t> governingInput(std::int32_t channel) noexcept {
    for (const ChannelRow& row : olderRecorderLayout)
        if (row.number == channel && row.stateCode >= 100 && row.stateCode <= 115) return row.stateCode - 100;
    return std::nullopt;
}

// Whether a reading governed by `input` is valid under the state word
// `mask`: only state 0 of the input is.
constexpr bool inputValid(std::uint32_t mask, std::int32_t input) noexcept {
    return analogInputState(mask, input) == 0;
}

// The values of the recording's analog-input state word, found as the older
// recorder's writer finds them; nullptr when the recording has none (every
// input is then valid).
const ChannelValues* stateWordValues(const RecordingStore& store);

// The state word of record `record` (the stored value x 0.01, truncated, low
// 32 bits, as the older recorder's writer takes it); 0 when `values` is null
// or has no value for the record.
std::uint32_t stateWordAt(const ChannelValues* values, std::size_t record) noexcept;
// stateWordAt of records [first, first + count), into out[0, count).
void stateWordsAt(const ChannelValues* values, std::size_t first, std::size_t count, std::uint32_t* out) noexcept;

}  // namespace zet
