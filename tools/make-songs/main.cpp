// make-songs OUTDIR: writes the three menu songs into OUTDIR as MP3 files: a
// calm pad piece, a piano-like arpeggio piece and an upbeat plucked piece,
// synthesized here from fixed chord progressions and a fixed-seed generator,
// 48 kHz stereo, encoded by ffmpeg's libmp3lame. The same bytes every run:
// the only randomness is the seeded generator below, and the encoder runs in
// bit-exact mode without tags.
//
// Each song starts from silence and fades to silence, so a menu that loops
// it does not click at the seam.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <numbers>
#include <vector>

namespace {

// Used both to synthesize and to tell ffmpeg the input rate; the two must agree or pitch and tempo
// shift.
constexpr int kRate = 48000;
constexpr double kTwoPi = 2 * std::numbers::pi;

// xorshift64*: exact on every platform, unlike the standard distributions.
class SongRandom
{
public:
    // The seed must not be zero: shifts and xors keep a zero state at zero, and every draw would
    // then be 0.
    explicit SongRandom(std::uint64_t seed) : m_state(seed) {}
    double next()
    {
        m_state ^= m_state >> 12;
        m_state ^= m_state << 25;
        m_state ^= m_state >> 27;
        // The product's top 53 bits, as many as a double holds exactly, are divided by 2^53,
        // giving a value from 0 up to but not including 1. The multiplied value is not fed back
        // into the state.
        return double((m_state * 0x2545F4914F6CDD1DULL) >> 11) * (1.0 / 9007199254740992.0);
    }
    double between(double low, double high) { return low + (high - low) * next(); }
    // Gives 0 to count - 1, so count must be at least 1. With count 3, a draw of 0.7 gives
    // int(2.1) = 2.
    int below(int count) { return std::min(count - 1, int(next() * count)); }

private:
    std::uint64_t m_state;
};

// Equal temperament around note 69 at 440 Hz: twelve steps halve or double the frequency, so note
// 57 is 220 Hz.
double noteHz(int midiNote)
{
    return 440.0 * std::pow(2.0, (midiNote - 69) / 12.0);
}

// A stereo mix that the instruments add into. Both channels start as zeros and have the same
// length, so the left one's size stands for both.
struct Track
{
    explicit Track(double seconds) : left(size_t(seconds * kRate)), right(size_t(seconds * kRate)) {}

    size_t size() const { return left.size(); }

    // pan: 0 left, 0.5 centre, 1 right (constant power).
    void add(size_t index, double value, double pan)
    {
        // Drops whatever falls past the end, so an instrument may ring beyond the track without
        // checking for it.
        if (index >= left.size())
            return;
        // At pan 0.5 both channels get about 0.707 of the value.
        left[index] += value * std::cos(pan * std::numbers::pi / 2);
        right[index] += value * std::sin(pan * std::numbers::pi / 2);
    }

    std::vector<double> left;
    std::vector<double> right;
};

// Converts both positions and lengths, cutting off fractions: 0.04 s is 1920 samples. Negative
// times become 0, as converting a negative double to size_t is undefined.
size_t sampleAt(double seconds)
{
    return size_t(std::max(0.0, seconds) * kRate);
}

// A soft pad: a few harmonics of two slightly detuned oscillators, slow attack
// and release around the held length.
void addPad(Track& track, double start, double held, int note, double amp, double pan)
{
    constexpr double attack = 1.2;
    constexpr double release = 1.6;
    const double hz = noteHz(note);
    const size_t first = sampleAt(start);
    // The release comes on top of the held length, so a chord held for 4 s sounds for 5.6 s and
    // blends into the next one.
    const size_t count = sampleAt(held + release);
    for (size_t i = 0; i < count; ++i) {
        const double t = double(i) / kRate;
        double envelope = std::min(1.0, t / attack);
        if (t > held)
            envelope *= std::max(0.0, 1.0 - (t - held) / release);
        // Squaring softens the ramps near silence: halfway through the attack, 0.5 becomes 0.25.
        envelope *= envelope;
        double value = 0;
        for (int h = 1; h <= 5; ++h) {
            const double weight = 1.0 / std::pow(h, 1.6);
            // The two oscillators lie 0.3 % apart and so beat slowly, about 0.66 times a second
            // for the first harmonic of a 220 Hz note. The phase offset h keeps them from starting
            // in step.
            value += weight *
                     (std::sin(kTwoPi * hz * h * 1.0015 * t) + std::sin(kTwoPi * hz * h * 0.9985 * t + h));
        }
        // Swells by 8 % either way about every 4.3 s. The note number shifts the phase, so the
        // voices of a chord do not swell together.
        const double shimmer = 1.0 + 0.08 * std::sin(kTwoPi * 0.23 * t + note);
        track.add(first + i, amp * envelope * shimmer * value, pan);
    }
}

// A struck string: inharmonic partials whose upper ones die out faster.
void addPiano(Track& track, double start, int note, double amp, double pan, double length = 3.5)
{
    const double hz = noteHz(note);
    const size_t first = sampleAt(start);
    const size_t count = sampleAt(length);
    for (size_t i = 0; i < count; ++i) {
        const double t = double(i) / kRate;
        const double attack = std::min(1.0, t / 0.004);
        const double tail = std::min(1.0, (length - t) / 0.3); // ends at zero, not cut
        double value = 0;
        for (int n = 1; n <= 7; ++n) {
            // Stretches the upper partials a little: the seventh ends up about 1 % sharp.
            const double partial = hz * n * std::sqrt(1.0 + 0.0004 * n * n);
            // Stops at about 21.8 kHz, below the 24 kHz that this rate can carry, since higher
            // partials would fold back as false tones. Partials rise with n, so the rest can be
            // skipped too.
            if (partial > kRate / 2.2)
                break;
            // The decay rate grows from 1.9 at the first partial to 6.7 at the seventh, so the
            // tone starts bright and turns mellow.
            value += std::exp(-t * (1.1 + 0.8 * n)) / n * std::sin(kTwoPi * partial * t);
        }
        track.add(first + i, amp * attack * tail * value, pan);
    }
}

// A bell: the note and a quieter inharmonic partial.
void addBell(Track& track, double start, int note, double amp, double pan)
{
    const double hz = noteHz(note);
    const size_t first = sampleAt(start);
    const size_t count = sampleAt(3.0);
    for (size_t i = 0; i < count; ++i) {
        const double t = double(i) / kRate;
        // The last factor takes the remaining level to zero over the final 0.3 s, where the
        // exponential alone would be cut off.
        const double envelope = std::min(1.0, t / 0.01) * std::exp(-t * 1.8) * std::min(1.0, (3.0 - t) / 0.3);
        track.add(first + i,
                  amp * envelope * (std::sin(kTwoPi * hz * t) + 0.2 * std::sin(kTwoPi * hz * 2.76 * t)), pan);
    }
}

// A plucked string (Karplus-Strong) excited by seeded, softened noise.
void addPluck(Track& track, SongRandom& random, double start, int note, double amp, double pan,
              double length = 1.4)
{
    // One period of the note in whole samples, 109 for note 69. At least two cells are needed for
    // the averaging below to have a neighbour.
    const int period = std::max(2, int(std::lround(kRate / noteHz(note))));
    std::vector<double> ring(size_t(period), 0.0);
    double previous = 0;
    for (double& value : ring) {
        // A running low-pass over the noise, for a less harsh attack. It takes one draw per cell,
        // so changing a note's pitch also changes what later users of the same generator get.
        previous = 0.6 * previous + 0.4 * random.between(-1, 1);
        value = previous;
    }
    const size_t first = sampleAt(start);
    const size_t count = sampleAt(length);
    size_t position = 0;
    for (size_t i = 0; i < count; ++i) {
        const size_t nextPosition = (position + 1) % ring.size();
        const double value = ring[position];
        // Each cell is replaced by its average with the next, times 0.996. Fast wiggles cancel
        // first, so the string loses its brightness before its pitch; a factor above 1 could make
        // it grow.
        ring[position] = 0.996 * 0.5 * (value + ring[nextPosition]);
        position = nextPosition;
        const double t = double(i) / kRate;
        const double tail = std::min(1.0, (length - t) / 0.2);
        track.add(first + i, amp * tail * value, pan);
    }
}

// Rises in 30 ms, decays slowly while held and fades out over 0.4 s after that. The second
// harmonic at a quarter of the level helps it carry on small speakers.
void addSineBass(Track& track, double start, double held, int note, double amp)
{
    const double hz = noteHz(note);
    const size_t first = sampleAt(start);
    const size_t count = sampleAt(held + 0.4);
    for (size_t i = 0; i < count; ++i) {
        const double t = double(i) / kRate;
        double envelope = std::min(1.0, t / 0.03) * std::exp(-t * 0.6);
        if (t > held)
            envelope *= std::max(0.0, 1.0 - (t - held) / 0.4);
        track.add(first + i,
                  amp * envelope * (std::sin(kTwoPi * hz * t) + 0.25 * std::sin(kTwoPi * 2 * hz * t)), 0.5);
    }
}

void addKick(Track& track, double start, double amp)
{
    const size_t first = sampleAt(start);
    const size_t count = sampleAt(0.3);
    double phase = 0;
    for (size_t i = 0; i < count; ++i) {
        const double t = double(i) / kRate;
        // The frequency drops from 138 Hz towards 48 Hz. Because it changes, the phase is summed
        // step by step; sin(2 pi f t) with the current f would not follow the sweep.
        phase += kTwoPi * (48 + 90 * std::exp(-t * 30)) / kRate;
        const double envelope =
            std::min(1.0, t / 0.002) * std::exp(-t * 14) * std::min(1.0, (0.3 - t) / 0.05);
        track.add(first + i, amp * envelope * std::sin(phase), 0.5);
    }
}

// Takes 3840 draws from the shared generator per tick, so adding or removing one changes all
// random values after it.
void addHat(Track& track, SongRandom& random, double start, double amp, double pan)
{
    const size_t first = sampleAt(start);
    const size_t count = sampleAt(0.08);
    double previous = 0;
    for (size_t i = 0; i < count; ++i) {
        const double t = double(i) / kRate;
        const double noise = random.between(-1, 1);
        const double high = noise - previous; // a crude high-pass keeps it a tick, not a hiss
        previous = noise;
        track.add(first + i, amp * std::exp(-t * 60) * std::min(1.0, (0.08 - t) / 0.01) * high, pan);
    }
}

// A ping-pong echo for some room; its tail is inside the final fade.
void addEcho(Track& track, double delaySeconds, double feedback, double wet)
{
    const size_t delay = sampleAt(delaySeconds);
    std::vector<double> echoLeft(track.size(), 0.0);
    std::vector<double> echoRight(track.size(), 0.0);
    // Starting at the delay keeps i - delay from wrapping below zero. Channels swap at every
    // repeat: a sound on the left returns on the right, then on the left. Feedback must stay below
    // 1 for the repeats to die away.
    for (size_t i = delay; i < track.size(); ++i) {
        echoLeft[i] = track.right[i - delay] + feedback * echoRight[i - delay];
        echoRight[i] = track.left[i - delay] + feedback * echoLeft[i - delay];
    }
    // Mixed in after the loop above, which must read the dry track; otherwise the echoes would
    // enter the echo twice. With feedback 0.35 and wet 0.3, successive repeats have levels 0.3,
    // 0.105 and about 0.037.
    for (size_t i = 0; i < track.size(); ++i) {
        track.left[i] += wet * echoLeft[i];
        track.right[i] += wet * echoRight[i];
    }
}

// Silence at both ends (a short cosine rise, a long cosine fall), then a peak of
// -3 dBFS, which leaves the encoder room for its overshoot.
QByteArray finish(Track& track, double fadeOutSeconds)
{
    const size_t rise = sampleAt(0.04);
    const size_t fall = sampleAt(fadeOutSeconds);
    const size_t total = track.size();
    double peak = 0;
    for (size_t i = 0; i < total; ++i) {
        double gain = 1.0;
        if (i < rise)
            gain = 0.5 * (1 - std::cos(std::numbers::pi * double(i) / double(rise)));
        // Written as a sum because total - fall would wrap if the fade were longer than the track.
        // The + 1 makes the last sample reach exactly zero gain.
        if (i + fall >= total)
            gain *= 0.5 * (1 + std::cos(std::numbers::pi * double(i + fall - total + 1) / double(fall)));
        track.left[i] *= gain;
        track.right[i] *= gain;
        // Measured after the fades, so the scale fits what is really written.
        peak = std::max({peak, std::abs(track.left[i]), std::abs(track.right[i])});
    }
    // 0.708 is about -3 dB. An all-silent track has no peak to divide by and stays silent.
    const double scale = peak > 0 ? 0.708 / peak : 0.0;
    QByteArray pcm;
    pcm.reserve(qsizetype(total * 4));
    auto put = [&pcm](double value) {
        // Going through int16 keeps the two's complement bits of negative samples; low byte first
        // and left before right is the s16le stereo layout that encode() announces.
        const auto sample = std::uint16_t(std::int16_t(std::lround(std::clamp(value, -1.0, 1.0) * 32767)));
        pcm.append(char(sample & 0xff));
        pcm.append(char(sample >> 8));
    };
    for (size_t i = 0; i < total; ++i) {
        put(track.left[i] * scale);
        put(track.right[i] * scale);
    }
    return pcm;
}

// F major, four-second chords: a warm pad, a low bass and a sparse bell line.
QByteArray stillWater()
{
    SongRandom random(0x5717'1a7e'4001ULL);
    const std::vector<std::vector<int>> chords = {
        {53, 57, 60, 65}, {50, 57, 62, 65}, {46, 53, 58, 62}, {48, 55, 60, 64}};
    constexpr double chordSeconds = 4.0;
    constexpr int cycles = 3;
    // Three rounds of four 4 s chords put the last chord at 48 s in a 57 s track. It sounds for
    // 7.6 s, and the 6 s fade begins at 51 s.
    const double endChordStart = cycles * chords.size() * chordSeconds;
    Track track(endChordStart + 9.0);
    // The extra pass, cycle == cycles, plays the first chord once more as the ending and then
    // leaves.
    for (int cycle = 0; cycle <= cycles; ++cycle) {
        for (size_t c = 0; c < chords.size(); ++c) {
            const bool last = cycle == cycles;
            const std::vector<int>& chord = last ? chords[0] : chords[c];
            const double start = (cycle * chords.size() + c) * chordSeconds;
            const double held = last ? 6.0 : chordSeconds;
            // Spreads the four voices from left to right, at pans 0.2, 0.4, 0.6 and 0.8.
            for (size_t v = 0; v < chord.size(); ++v)
                addPad(track, start, held, chord[v], 0.05, 0.2 + 0.6 * double(v) / double(chord.size() - 1));
            addSineBass(track, start, held, chord[0] - 12, 0.22);
            if (last)
                break;
            for (int beat = 0; beat < 4; ++beat) {
                if (cycle == 0 && c == 0)
                    break; // the pad alone first
                // Leaves out about 45 % of the beats, which are one second apart here.
                if (random.next() < 0.45)
                    continue;
                // Picks index 1 to 3, so the bell avoids the chord's lowest note, and plays an
                // octave higher.
                const int note = chord[size_t(1 + random.below(int(chord.size()) - 1))] + 12;
                addBell(track, start + beat + random.between(0, 0.04), note, random.between(0.10, 0.16),
                        random.between(0.25, 0.75));
            }
        }
        if (cycle == cycles)
            break;
    }
    // Comes before finish(), so the fade and the peak level cover the echo too.
    addEcho(track, 0.37, 0.35, 0.3);
    return finish(track, 6.0);
}

// A minor at 92 beats a minute: broken chords over two octaves, a bass note
// each bar and, in the second half, a slow top line.
QByteArray paperLanterns()
{
    SongRandom random(0x9a9e'71a2'7e25ULL);
    // Root, fifth, octave, tenth of Am, F, C, G.
    const std::vector<std::vector<int>> chords = {
        {57, 64, 69, 72}, {53, 60, 65, 69}, {48, 55, 60, 64}, {55, 62, 67, 71}};
    constexpr double beat = 60.0 / 92.0;
    constexpr double eighth = beat / 2;
    constexpr double bar = 4 * beat;
    constexpr int bars = 20;
    const int pattern[] = {0, 1, 2, 3, 2, 1, 2, 3};
    // Twenty bars of about 2.61 s last about 52.2 s; the extra 5.5 s hold the final chord, whose
    // last note starts 0.18 s in and lasts 5 s.
    Track track(bars * bar + 5.5);
    for (int b = 0; b < bars; ++b) {
        const std::vector<int>& chord = chords[size_t(b % 4)];
        const double start = b * bar;
        addPiano(track, start, chord[0] - 12, 0.30, 0.45, 3.0);
        // Eight eighths climb the chord and fall back. Each starts up to 6 ms late, which loosens
        // the strict grid, and higher chord tones sit further right.
        for (int e = 0; e < 8; ++e)
            addPiano(track, start + e * eighth + random.between(0, 0.006), chord[size_t(pattern[e])],
                     random.between(0.13, 0.18), 0.35 + 0.1 * pattern[e], 2.0);
        // From bar 10 on, the first and third beats each have an 80 % chance of a top note, an
        // octave above one of the upper three chord tones.
        if (b >= bars / 2)
            for (int half = 0; half < 2; ++half)
                if (random.next() < 0.8)
                    addPiano(track, start + half * 2 * beat, chord[size_t(1 + random.below(3))] + 12,
                             random.between(0.12, 0.16), 0.6, 2.4);
    }
    // The end: the tonic chord rolled and left to ring.
    const double end = bars * bar;
    addPiano(track, end, 45, 0.30, 0.45, 5.0);
    for (int v = 0; v < 4; ++v)
        addPiano(track, end + 0.06 * v, chords[0][size_t(v)], 0.15, 0.35 + 0.1 * v, 5.0);
    addEcho(track, 0.29, 0.25, 0.18);
    return finish(track, 4.0);
}

// D major at 120 beats a minute: plucked sixteenths over a kick, ticks on the
// off-beats and a plucked bass; two bars without drums to begin.
QByteArray brightSteps()
{
    SongRandom random(0xb416'4757'e955ULL);
    // D, A, Bm, G, from the root up.
    const std::vector<std::vector<int>> chords = {
        {62, 66, 69, 74}, {57, 61, 64, 69}, {59, 62, 66, 71}, {55, 59, 62, 67}};
    constexpr double beat = 0.5;
    constexpr double sixteenth = beat / 4;
    constexpr double bar = 4 * beat;
    constexpr int bars = 30;
    const int rhythm[] = {1, 0, 1, 1, 0, 1, 1, 0, 1, 0, 1, 1, 0, 1, 0, 1};
    // Thirty bars of 2 s, then 4.5 s for the ending. Bar 29 plays chords[1], the A chord, which
    // leads into the final D.
    Track track(bars * bar + 4.5);
    for (int b = 0; b < bars; ++b) {
        const std::vector<int>& chord = chords[size_t(b % 4)];
        const double start = b * bar;
        int step = 0;
        for (int s = 0; s < 16; ++s) {
            if (!rhythm[s])
                continue;
            // step counts sounded notes, not sixteenths, and b shifts the starting tone from bar
            // to bar. In bar 1 the first note is chord[1] = 61; the first of the second half is
            // the sixth sounded, chord[(5 + 1) % 4] + 12 = 76.
            const int note = chord[size_t((step++ + b) % 4)] + (s >= 8 && b % 2 ? 12 : 0);
            addPluck(track, random, start + s * sixteenth, note, random.between(0.22, 0.30),
                     random.between(0.3, 0.7));
        }
        for (int q = 0; q < 4; ++q) {
            addPluck(track, random, start + q * beat, chord[0] - 24, 0.45, 0.5, q % 2 ? 0.45 : 0.9);
            // The bass above has already been added, so the first two bars lose just the kick and
            // the ticks.
            if (b < 2)
                continue;
            if (q % 2 == 0)
                addKick(track, start + q * beat, 0.5);
            addHat(track, random, start + q * beat + beat / 2, 0.10, 0.65);
        }
    }
    // The end: the tonic strummed and let go.
    const double end = bars * bar;
    addKick(track, end, 0.5);
    addPluck(track, random, end, 38, 0.5, 0.5, 3.5);
    // Strums the chord with 25 ms between strings, moving from left to right.
    for (int v = 0; v < 4; ++v)
        addPluck(track, random, end + 0.025 * v, chords[0][size_t(v)], 0.28, 0.3 + 0.13 * v, 3.5);
    addEcho(track, 0.375, 0.2, 0.15);
    return finish(track, 3.5);
}

// Pipes the samples into ffmpeg and gives the result its final name once encoding has succeeded.
// The output format is stated explicitly, because ffmpeg could not tell it from the ".part"
// ending.
bool encode(const QString& ffmpeg, const QByteArray& pcm, const QString& outPath)
{
    const QString partPath = outPath + QStringLiteral(".part");
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(ffmpeg, {QStringLiteral("-hide_banner"),
                           QStringLiteral("-loglevel"),
                           QStringLiteral("error"),
                           QStringLiteral("-f"),
                           QStringLiteral("s16le"),
                           QStringLiteral("-ar"),
                           QString::number(kRate),
                           QStringLiteral("-ac"),
                           QStringLiteral("2"),
                           QStringLiteral("-i"),
                           QStringLiteral("pipe:0"),
                           QStringLiteral("-map_metadata"),
                           QStringLiteral("-1"),
                           QStringLiteral("-c:a"),
                           QStringLiteral("libmp3lame"),
                           QStringLiteral("-b:a"),
                           QStringLiteral("192k"),
                           QStringLiteral("-flags:a"),
                           QStringLiteral("+bitexact"),
                           QStringLiteral("-fflags"),
                           QStringLiteral("+bitexact"),
                           QStringLiteral("-id3v2_version"),
                           QStringLiteral("0"),
                           QStringLiteral("-write_id3v1"),
                           QStringLiteral("0"),
                           QStringLiteral("-f"),
                           QStringLiteral("mp3"),
                           QStringLiteral("-y"),
                           partPath});
    if (!process.waitForStarted(30000))
        return false;
    process.write(pcm);
    // ffmpeg reads until its input ends, so without closing the channel it would wait for more and
    // the wait below would time out. Data still queued is sent first.
    process.closeWriteChannel();
    const bool encoded = process.waitForFinished(300000) && process.exitStatus() == QProcess::NormalExit &&
                         process.exitCode() == 0;
    if (!encoded) {
        QFile::remove(partPath);
        return false;
    }
    // QFile::rename does not overwrite, so an older song has to go first. That there may be none
    // to remove is no error.
    QFile::remove(outPath);
    return QFile::rename(partPath, outPath);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-songs OUTDIR\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // Looked up before any synthesis, so a missing encoder is reported at once.
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty()) {
        std::fprintf(stderr, "make-songs: ffmpeg not found\n");
        return 1;
    }
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "make-songs: cannot make %s\n", argv[1]);
        return 1;
    }
    const struct
    {
        const char* fileName;
        std::function<QByteArray()> make;
    } songs[] = {{"Still Water.mp3", stillWater},
                 {"Paper Lanterns.mp3", paperLanterns},
                 {"Bright Steps.mp3", brightSteps}};
    // Each song is synthesized just before it is encoded. The first failure ends the run and
    // leaves songs already finished in place.
    for (const auto& song : songs) {
        const QString path = folder + QLatin1Char('/') + QString::fromLatin1(song.fileName);
        if (!encode(ffmpeg, song.make(), path)) {
            std::fprintf(stderr, "make-songs: cannot encode %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
