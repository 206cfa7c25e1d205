// The recorder's fixed channel knowledge: numbers, long names, scale
// factors, the older recorder's record layout and the analog-input states.
//
// Constant tables built at compile time; lookups are linear scans in table
// order that stop at the first matching number (numbers are distinct within
// each table). Nothing here fails: an unknown number gives an empty name or a
// factor of 1.0, an input index outside 0..15 gives state 3 (not valid).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "recording/recording_store.h"

namespace zet {

struct ChannelLongName {
    std::int32_t number;
    std::u16string_view longName;
};

struct ChannelRow {
    std::int32_t number;     // catalogue channel number
    std::int32_t position;   // index of the row in olderRecorderLayout
    double factor;           // output = stored value x factor x 0.01
    std::string_view caption;  // short caption with unit (UTF-8), for people
    std::int32_t width;      // bytes of the .6110 value field: 2 or 4
    std::int32_t stateCode;  // 100 + k: valid only while input k is in state 0;
                             // 200, 201, 301, 302: no input governs the row
};

inline constexpr std::array<ChannelLongName, 17> channelLongNames{{
    {4, u"Глубина"},
    {5, u"Скорость движения трубы"},
    {1, u"Давление устьевое"},
    {6, u"Давление управления превентором"},
    {8, u"Давление герметизатора №2"},
    {14, u"Давление привода барабана"},
    {2, u"Давление циркуляции"},
    {7, u"Давление герметизатора №1"},
    {13, u"Давление привода инжектора"},
    {15, u"Давление насоса"},
    {9, u"Давление прижима верхних колодок"},
    {11, u"Давление прижима нижних колодок"},
    {3, u"Нагрузка"},
    {10, u"Давление прижима средних колодок"},
    {12, u"Давление натяжения цепи"},
    {28, u"Время наработки оборудования"},
    {19, u"Давление обратной линии"},
}};

// The order of the sixteen value fields of a .6110 record. The pad captions
// use the Cyrillic letters В, Н and С (upper, lower, middle).
inline constexpr std::array<ChannelRow, 16> olderRecorderLayout{{
    {4, 0, 10.0, "Глубина, м", 4, 200},
    {5, 1, 600.0, "Скорость, м/мин.", 4, 201},
    {1, 2, 10.0, "Устье, bar", 2, 100},
    {6, 3, 10.0, "Превентор, bar", 2, 101},
    {8, 4, 10.0, "Герметизатор_2, bar", 2, 102},
    {14, 5, 10.0, "Барабан, bar", 2, 103},
    {2, 6, 10.0, "Циркуляция, bar", 2, 104},
    {7, 7, 10.0, "Герметизатор_1, bar", 2, 105},
    {13, 8, 10.0, "Инжектор, bar", 2, 106},
    {15, 9, 10.0, "Насос, bar", 2, 107},
    {9, 10, 10.0, "Прижим В, bar", 2, 108},
    {11, 11, 10.0, "Прижим Н, bar", 2, 109},
    {3, 12, 10.0, "Нагрузка, кН", 2, 301},
    {10, 13, 10.0, "Прижим С, bar", 2, 111},
    {12, 14, 10.0, "Натяжение цепи, bar", 2, 112},
    {28, 15, 10.0, "Наработка, час", 2, 302},
}};

// Scale factors of the sample lookup. Depth is 1.0 here, 10.0 in the layout.
inline constexpr std::array<ChannelRow, 4> lookupScales{{
    {4, 0, 1.0, "Глубина, м", 4, 200},
    {2, 6, 10.0, "Циркуляция, bar", 2, 104},
    {1, 2, 10.0, "Устье, bar", 2, 100},
    {3, 12, 10.0, "Нагрузка, кН", 2, 301},
}};

// Name of the channel carrying the analog-input state word in a recording
// of kind 0xCCCCCCCD, and its number in every other recording.
inline constexpr std::u16string_view analogStateName = u"Состояние аналоговых входов";
inline constexpr std::int32_t defaultStateChannel = 59;

// The long name of a catalogue channel; empty when no row carries it.
std::u16string_view channelLongName(std::int32_t number) noexcept;

// The lookup scale factor of a catalogue channel; 1.0 when no row carries it.
double lookupScale(std::int32_t number) noexcept;

// The 2-bit state of analog input `input` (bits 2k, 2k+1 of the mask);
// 3 for an input outside 0..15. Inline: the older recorder's writer asks it
// for every gated field of every record.
constexpr int analogInputState(std::uint32_t mask, std::int32_t input) noexcept {
    if (input < 0 || input > 15) return 3;
    return static_cast<int>((mask >> (2 * input)) & 3u);
}

// The recording's channel filed under the normalised `name`, or `fallback`.
// For recordings of kind 0xCCCCCCCD; callers test the kind themselves.
std::int32_t resolveChannel(const RecordingStore& store, std::u16string_view name,
                            std::int32_t fallback);

// The recording's channel for catalogue channel `number`: resolved by its
// long name in a recording of kind 0xCCCCCCCD, the number itself otherwise.
std::int32_t recordingChannel(const RecordingStore& store, std::int32_t number);

}  // namespace zet
