// The coiled-tubing job recording; see coiled_tubing_job.h.
#include "support/coiled_tubing_job.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace zet::testing {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Position along a move of trapezoid speed (ramps over the first and last
// tenth), 0 at s = 0 and 1 at s = 1.
double travel(double s) {
    constexpr double a = 0.1;
    s = std::clamp(s, 0.0, 1.0);
    double p;
    if (s < a) p = s * s / (2 * a);
    else if (s <= 1 - a) p = a / 2 + (s - a);
    else p = (1 - a) - (1 - s) * (1 - s) / (2 * a);
    return p / (1 - a);
}

// From v0 to v1 between t0 and t1 along a trapezoid move.
double move(double t, double t0, double t1, double v0, double v1) {
    return v0 + (v1 - v0) * travel((t - t0) / (t1 - t0));
}

// A smooth step from v0 to v1 between t0 and t1.
double ease(double t, double t0, double t1, double v0, double v1) {
    const double s = std::clamp((t - t0) / (t1 - t0), 0.0, 1.0);
    return v0 + (v1 - v0) * s * s * (3 - 2 * s);
}

constexpr double kBottom = 2450.0;
constexpr double kCheckDepth = 1200.0;

// Depth in m at minute t of the 300-minute plan.
double planDepth(double t) {
    if (t < 25) return 0.0;
    if (t < 70) return move(t, 25, 70, 0, kCheckDepth);          // running in
    if (t < 74) return kCheckDepth;                              // weight check
    if (t < 115) return move(t, 74, 115, kCheckDepth, kBottom);  // on to bottom
    if (t >= 130 && t < 140) return move(t, 130, 140, kBottom, kBottom - 70);  // wiper trip 1
    if (t >= 140 && t < 150) return move(t, 140, 150, kBottom - 70, kBottom);
    if (t >= 170 && t < 178) return move(t, 170, 178, kBottom, kBottom - 50);  // wiper trip 2
    if (t >= 178 && t < 186) return move(t, 178, 186, kBottom - 50, kBottom);
    if (t < 200) return kBottom;
    if (t < 285) return move(t, 200, 285, kBottom, 0);          // pulling out
    return 0.0;
}

double planCirculation(double t) {
    if (t < 15) return 0.0;
    if (t < 25) {  // pressure test of the coil and the stack
        if (t < 17) return ease(t, 15, 17, 0, 345);
        if (t < 23) return 345 - (t - 17) * 1.2;
        return ease(t, 23, 25, 338, 0);
    }
    if (t < 115) return ease(t, 25, 27, 0, 35);
    if (t < 200) {
        const double base = ease(t, 115, 119, 35, 235) + (t > 119 ? 12 * std::sin((t - 119) / 3.0) : 0.0);
        const double spike = std::fabs(t - 160.0) < 0.25 ? 75 * (1 - std::fabs(t - 160.0) / 0.25) : 0.0;
        return base + spike;
    }
    if (t < 285) return ease(t, 200, 203, 235, 60);
    return ease(t, 285, 290, 60, 0);
}

double planWellhead(double t) {
    if (t < 25) return 0.0;
    if (t < 115) return ease(t, 25, 26, 0, 18);
    if (t < 200) return ease(t, 115, 121, 18, 85) + (t > 121 ? 5 * std::sin((t - 121) / 4.0) : 0.0);
    if (t < 285) return ease(t, 200, 230, 85, 15);
    return ease(t, 285, 288, 15, 0);
}

}  // namespace

JobReading jobReading(double minute, double minutes) {
    const double scale = 300.0 / std::max(minutes, 1.0);
    const double t = minute * scale;  // minute of the 300-minute plan
    JobReading r;
    r.depth = planDepth(t);
    const double h = 1.0 / 120.0;  // half a second of the plan
    r.speed = (planDepth(t + h) - planDepth(t - h)) / (2 * h) * scale;
    r.circulation = planCirculation(t);
    r.wellhead = planWellhead(t);
    r.pump = r.circulation > 0.5 && (t < 15 || t >= 25) ? r.circulation * 1.06 + 8 : r.circulation;
    r.preventer = t < 10 ? ease(t, 5, 10, 0, 140) : 140.0;
    // The weight: the hanging coil, less drag running in, more pulling out,
    // less the pressure's lift; set down when tagging bottom.
    const double hanging = 2.0 + 0.041 * r.depth;
    const double moving = std::tanh(r.speed / 5.0);
    const double drag = moving > 0 ? -(6 + 0.004 * r.depth) * moving : -(9 + 0.006 * r.depth) * moving;
    double load = hanging + drag - 0.02 * r.wellhead;
    if (t >= 115 && t < 116.5) load -= 35 * std::sin((t - 115) / 1.5 * kPi);
    r.load = std::max(load, 0.0);
    return r;
}

RecordingBuilder coiledTubingJob(const JobOptions& options) {
    RecordingBuilder builder;
    builder.kind = 0;
    builder.addChannel(4, u"Глубина", 7)
        .addChannel(5, u"Скорость движения трубы", 7)
        .addChannel(1, u"Давление устьевое", 7)
        .addChannel(2, u"Давление циркуляции", 7)
        .addChannel(15, u"Давление насоса", 7)
        .addChannel(3, u"Нагрузка", 7)
        .addChannel(6, u"Давление управления превентором", 7)
        .addChannel(59, u"Состояние аналоговых входов", 0);
    const auto step = std::max<std::int32_t>(options.stepMs, 1);
    const auto count = static_cast<std::int64_t>(options.minutes * 60000.0 / step) + 1;
    std::uint32_t noise = options.seed | 1u;
    const auto jitter = [&noise](double amplitude) {
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        return amplitude * (static_cast<double>(noise) / 2147483648.0 - 1.0);
    };
    const auto word = [](double value) { return std::bit_cast<std::uint32_t>(static_cast<float>(value)); };
    for (std::int64_t k = 0; k < count; ++k) {
        const std::int64_t ms = options.start.Time + k * step;
        const TTimeStamp time{static_cast<std::int32_t>(ms % 86400000),
                              static_cast<std::int32_t>(options.start.Date + ms / 86400000)};
        const double minute = static_cast<double>(k * step) / 60000.0;
        const JobReading r = jobReading(minute, options.minutes);
        // The state word: two bits per analog input, 0 valid.
        std::uint32_t mask = 0;
        for (const InputFault& fault : options.faults)
            if (minute >= fault.fromMinute && minute < fault.toMinute) mask |= (fault.state & 3u) << (2 * fault.input);
        const auto pressure = [&](double bar) { return bar > 0.5 ? bar + jitter(0.004 * bar + 0.4) : jitter(0.2); };
        // The recorder stores depth in m, the speed in m/s, pressures in MPa and
        // the load in tens of kN (about tonnes): the chart multiplies them by 1, 60,
        // 10 and 10.
        builder.addRawRecord(time, {word(r.depth + (r.depth > 0 ? jitter(0.05) : 0.0)),
                                    word((r.speed + jitter(0.3)) / 60.0), word(pressure(r.wellhead) / 10.0),
                                    word(pressure(r.circulation) / 10.0), word(pressure(r.pump) / 10.0),
                                    word((r.load + jitter(0.8)) / 10.0), word(pressure(r.preventer) / 10.0), mask});
    }
    return builder;
}

std::vector<std::byte> coiledTubingJobImage(const JobOptions& options) { return coiledTubingJob(options).image(); }

}  // namespace zet::testing
