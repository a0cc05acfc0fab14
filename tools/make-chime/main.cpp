// make-chime OUT.wav: writes the "Finished" chime, a soft rising three-note
// bell (C6, E6, G6) with a decaying tail, 16-bit mono at 44.1 kHz.

#include <QFile>
#include <QSaveFile>

#include <cmath>
#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <numbers>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr double kSeconds = 1.6;

// Writes the low byte first, as WAV requires: 44100 (0xAC44) in 4 bytes becomes 44 AC 00 00.
void putLE(QByteArray& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xff));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-chime OUT.wav\n");
        return 2;
    }
    const double notes[] = {1046.50, 1318.51, 1567.98};
    const int samples = int(kRate * kSeconds);
    std::vector<double> mix(size_t(samples), 0.0);
    for (int n = 0; n < 3; ++n) {
        // The notes enter at samples 0, 6174 and 12348, and ring on to the end over each other.
        const int start = int(n * 0.14 * kRate);
        for (int i = start; i < samples; ++i) {
            const double t = double(i - start) / kRate;
            // The 5 ms rise starts the note from zero, which avoids a click.
            const double envelope = std::min(1.0, t / 0.005) * std::exp(-t * 3.2);
            // A bell: the note and a quieter inharmonic partial.
            mix[size_t(i)] += envelope * (std::sin(2 * std::numbers::pi * notes[n] * t) +
                                          0.25 * std::sin(2 * std::numbers::pi * notes[n] * 2.76 * t));
        }
    }
    QByteArray pcm;
    // When the third note enters, the earlier two have decayed to about 0.41 and 0.64, so the sum
    // stays below 1.25 * 2.05 = 2.56, and 0.28 brings that to about 0.72.
    for (double v : mix)
        putLE(pcm, std::uint16_t(std::int16_t(std::lround(std::clamp(v * 0.28, -1.0, 1.0) * 32767))), 2);

    QByteArray wav("RIFF");
    // The size that follows this field: 4 for "WAVE", 24 for the format chunk, 8 for the data
    // header, then the samples.
    putLE(wav, std::uint32_t(36 + pcm.size()), 4);
    wav.append("WAVEfmt ");
    putLE(wav, 16, 4);
    putLE(wav, 1, 2);         // PCM
    putLE(wav, 1, 2);         // mono
    putLE(wav, kRate, 4);
    putLE(wav, kRate * 2, 4); // bytes per second
    putLE(wav, 2, 2);         // block
    putLE(wav, 16, 2);        // bits
    wav.append("data");
    putLE(wav, std::uint32_t(pcm.size()), 4);
    wav.append(pcm);

    QSaveFile file(QString::fromLocal8Bit(argv[1]));
    // Until commit() succeeds, an existing file at this path stays as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(wav) != wav.size() || !file.commit()) {
        std::fprintf(stderr, "make-chime: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
