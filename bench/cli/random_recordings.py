#!/usr/bin/env python3
"""Writes COUNT varied .zet recordings into FOLDER, for comparing two builds'
outputs on the same inputs (compare_builds.sh).

    random_recordings.py FOLDER COUNT [SEED]

The recordings cover both kinds (catalogue numbers and channels found by
name, names in any case and with blanks), every value type, shared channel
numbers, unused slots, float NaN/infinity/denormals, integer extremes, the
analog-state word gating readings, times across midnight, records cut off
mid-write, no records, and now and then an invalid time stamp, a date
outside Access's range or a malformed header.
"""
import math
import random
import struct
import sys

NAMES = {
    4: "Глубина", 5: "Скорость движения трубы", 1: "Давление устьевое",
    6: "Давление управления превентором", 8: "Давление герметизатора №2",
    14: "Давление привода барабана", 2: "Давление циркуляции", 7: "Давление герметизатора №1",
    13: "Давление привода инжектора", 15: "Давление насоса", 9: "Давление прижима верхних колодок",
    11: "Давление прижима нижних колодок", 3: "Нагрузка", 10: "Давление прижима средних колодок",
    12: "Давление натяжения цепи", 28: "Время наработки оборудования", 19: "Давление обратной линии",
}
STATE_NAME = "Состояние аналоговых входов"
NAMED_KIND = 0xCCCCCCCD
DAY_1899_12_30 = 693594  # TTimeStamp date of 1899-12-30


def varied_name(name, rng):
    r = rng.random()
    if r < 0.3:
        name = name.lower()
    elif r < 0.5:
        name = name.upper()
    if rng.random() < 0.3:
        name = " " * rng.randint(1, 3) + name + "\t" * rng.randint(0, 2)
    return name


def float_word(rng):
    r = rng.random()
    if r < 0.05:
        return rng.choice([0x7FC00000, 0x7F800000, 0xFF800000, 0x00000001, 0x80000000, 0x7F7FFFFF])
    value = rng.choice([rng.uniform(-1000, 1000), rng.uniform(-1e6, 1e6), rng.uniform(0, 50),
                        rng.uniform(-1e12, 1e12)])
    return struct.unpack("<I", struct.pack("<f", value))[0]


def int_word(rng):
    r = rng.random()
    if r < 0.05:
        return rng.choice([0, 0xFFFFFFFF, 0x7FFFFFFF, 0x80000000, 1, 0xFFFFFFFE])
    if r < 0.6:
        return rng.randint(-200000, 200000) & 0xFFFFFFFF
    return rng.getrandbits(32)


def state_word(rng):
    r = rng.random()
    if r < 0.6:
        return 0
    return rng.getrandbits(rng.choice([4, 8, 16, 32]))


def recording(rng):
    kind = rng.choice([0, 0, NAMED_KIND, NAMED_KIND, rng.getrandbits(32)])
    channel_count = rng.choice([0, 1, 3, 5, 8, 12, 17, 20, 24, 30])
    extra = rng.choice([0, 0, 0, 1, 2, 3, 4, 8, 9])
    record_size = 12 + 4 * channel_count + extra
    slot_count = (record_size - 12) // 4
    channels = []
    pool = list(NAMES) + [59, 60, 40, 17, 0, -3, 100]
    for _ in range(channel_count):
        number = rng.choice(pool)
        if rng.random() < 0.1:
            number = rng.randint(-5, 80)
        if number == 59 or (rng.random() < 0.05):
            value_type = rng.choice([0, 1, 4])
            name = STATE_NAME
        else:
            value_type = rng.choice([0, 1, 2, 3, 4, 5, 6, 7, 7, 7, 8, -1, 99])
            name = NAMES.get(number, "Канал %d" % number)
        if kind == NAMED_KIND and rng.random() < 0.5:
            # A recording numbering its channels its own way, found by name.
            number = rng.randint(20, 90)
        channels.append((number, value_type, varied_name(name, rng)))
    record_count = rng.choice([0, 1, 2, 7, 50, 300, 1000, 2500])
    day = rng.choice([DAY_1899_12_30 + 45351, DAY_1899_12_30 + 1, DAY_1899_12_30 - 5, 738000, 36525 + 5])
    ms = rng.randint(0, 86399999)
    step = rng.choice([1000, 250, 1, 60000, 3600000])
    bad_at = rng.randrange(record_count) if record_count and rng.random() < 0.08 else -1

    out = bytearray(struct.pack("<IIII", kind, channel_count, record_size, record_count))
    for j in range(slot_count):
        descriptor = bytearray(256)
        if j < channel_count:
            number, value_type, name = channels[j]
            struct.pack_into("<ii", descriptor, 0, number, value_type)
            encoded = name.encode("utf-16-le")[:248]
            descriptor[8:8 + len(encoded)] = encoded
        else:
            descriptor[:8] = rng.randbytes(8)
        out += descriptor
    for k in range(record_count):
        time, date = ms, day
        if k == bad_at:
            time, date = rng.choice([(-1, day), (86400000, day), (0, 0), (5, -2)])
        record = bytearray(struct.pack("<hii", rng.randint(-5, 5), time, date))
        for j in range(slot_count):
            if j < channel_count:
                number, value_type, name = channels[j]
                if name.strip().upper() == STATE_NAME.upper():
                    word = state_word(rng)
                elif value_type == 7:
                    word = float_word(rng)
                else:
                    word = int_word(rng)
            else:
                word = rng.getrandbits(32)
            record += struct.pack("<I", word)
        record += rng.randbytes(record_size - len(record))
        out += record
        ms += step
        if ms >= 86400000:
            ms -= 86400000
            day += 1
    r = rng.random()
    if r < 0.1 and record_count:
        out = out[:len(out) - rng.randint(1, record_size)]  # cut off mid-write
    elif r < 0.13:
        out = out[:rng.randint(0, min(len(out), 16 + 256 * slot_count))]  # header or descriptors cut
    elif r < 0.15:
        struct.pack_into("<I", out, 8, rng.choice([0, 8, 11]))  # record size below the minimum
    elif r < 0.17 and channel_count:
        struct.pack_into("<I", out, 4, slot_count + rng.randint(1, 5))  # more channels than slots
    return bytes(out)


def main():
    folder, count = sys.argv[1], int(sys.argv[2])
    rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 12)
    for i in range(count):
        with open("%s/r%03d.zet" % (folder, i), "wb") as f:
            f.write(recording(rng))


if __name__ == "__main__":
    main()
