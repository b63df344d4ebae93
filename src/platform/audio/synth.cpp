/*
 * Turns MML text into 16-bit stereo samples. renderMml parses the text, renders each channel's
 * notes into a cleared pair of float buffers, adds that channel's echo and sums the pair into the
 * mix. The finished mix is then looped or trimmed, freed of DC, limited and rounded to integers.
 * Notes are added on top of one another, so release tails may overlap; the noise generator is the
 * only state that passes from note to note, and it belongs to one channel.
 */
#include "platform/audio/synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <utility>

#include "platform/audio/mml_score.h"

namespace cf {

namespace {

using namespace mml;

constexpr double kMinAttack = 0.002;   // s; below this a note edge clicks
// renderNote applies this floor and renderMml sizes its buffers with it; if the two differed, the
// last release could be cut off.
constexpr double kMinRelease = 0.006;  // s
constexpr double kMasterGain = 0.32;
constexpr double kLimiterKnee = 0.6;  // linear below this level, soft above
constexpr int kControlStep = 16;      // samples between pitch updates

// Band-limited step correction, so pulses and saws do not alias into a harsh buzz.
double polyBlep(double t, double dt) {
    // t is the phase, 0 to 1, and dt its step per sample. Only the samples within one step of the
    // jump are changed: the value climbs from 0 to 1 just before it and from -1 back to 0 just
    // after.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

struct Noise {
    uint32_t lfsr;
    double clock = 0.0;
    double value = 1.0;
    double next(double rate, bool metallic) {
        clock += rate;
        while (clock >= 1.0) {
            clock -= 1.0;
            // A 15-bit shift register: the XOR of two bits re-enters at bit 14. A register of 0
            // would stay 0 for good, so the seed must not be 0.
            uint32_t bit = (lfsr ^ (lfsr >> (metallic ? 6 : 1))) & 1u;
            lfsr = (lfsr >> 1) | (bit << 14);
            value = (lfsr & 1u) ? 1.0 : -1.0;
        }
        return value;
    }
};

// Covers attack, decay and sustain only; renderNote shapes the release itself. With sustain 0.5,
// halfway through the decay gives 0.5 + 0.5 * 0.25 = 0.625. A decay of 0 skips that branch, and
// with it the division.
double envelopeAt(const Envelope& e, double t) {
    double attack = std::max(e.attack, kMinAttack);
    if (t < attack) return t / attack;
    t -= attack;
    if (t < e.decay) {
        double u = 1.0 - t / e.decay;
        return e.sustain + (1.0 - e.sustain) * u * u;
    }
    return e.sustain;
}

constexpr int kSineTable = 4096;

// A table with linear interpolation: far cheaper than std::sin per sample and its error (about
// 1e-6) is below 16-bit resolution.
double sineAt(double phase) {
    static const std::vector<double> table = [] {
        // One entry more than the table size, so that k + 1 is still valid at k = 4095. The phase
        // must therefore stay below 1.
        std::vector<double> t(kSineTable + 1);
        for (int k = 0; k <= kSineTable; ++k) {
            t[static_cast<std::size_t>(k)] = std::sin(2.0 * std::numbers::pi * k / kSineTable);
        }
        return t;
    }();
    double x = phase * kSineTable;
    auto k = static_cast<std::size_t>(x);
    double f = x - static_cast<double>(k);
    return table[k] + f * (table[k + 1] - table[k]);
}

void renderNote(const NoteEvent& ev, int sampleRate, Noise& noise, std::vector<float>& left,
                std::vector<float>& right) {
    const Voice& v = ev.voice;
    const double sr = sampleRate;
    const long long first = std::llround(ev.start * sr);
    const long long gateEnd = std::llround((ev.start + ev.length * ev.gate) * sr);
    const double release = std::max(v.env.release, kMinRelease);
    const long long total = gateEnd - first + static_cast<long long>(std::ceil(release * sr));
    // A note whose gate rounds to no samples is dropped whole, release included.
    if (gateEnd <= first) return;

    // Panning only turns down the far side: pan 0.5 gives left 0.5 and right 1.0, and the centre
    // leaves both at full volume.
    double gainL = v.volume * std::min(1.0, 1.0 - v.pan);
    double gainR = v.volume * std::min(1.0, 1.0 + v.pan);
    double waveGain = 0.0;
    switch (v.wave) {
        case Wave::Pulse12:
        case Wave::Pulse25:
        case Wave::Square:
            waveGain = 0.5;
            break;
        case Wave::Triangle:
            waveGain = 0.85;
            break;
        case Wave::Saw:
            waveGain = 0.45;
            break;
        case Wave::Sine:
            waveGain = 0.75;
            break;
        case Wave::Noise:
        case Wave::MetalNoise:
            waveGain = 0.4;
            break;
    }
    const double duty = v.wave == Wave::Pulse12 ? 0.125 : v.wave == Wave::Pulse25 ? 0.25 : 0.5;
    // One-pole filter coefficients. When off, the low-pass gets 1 and passes its input straight
    // through, while the high-pass gets 0 and is skipped below.
    const double lpA = v.lowPass > 0 ? 1.0 - std::exp(-2.0 * std::numbers::pi * v.lowPass / sr) : 1;
    const double hpA =
        v.highPass > 0 ? 1.0 - std::exp(-2.0 * std::numbers::pi * v.highPass / sr) : 0;
    const double gateSeconds = static_cast<double>(gateEnd - first) / sr;
    // The release starts from the level reached at the gate's end, so a note cut off during its
    // attack fades from there instead of jumping: 0.05 s into a 0.1 s attack, that is 0.5.
    const double releaseFrom = envelopeAt(v.env, gateSeconds);

    double phase = 0.0, lp = 0.0, hpLow = 0.0, dt = 0.0, noiseRate = 0.0;
    // Only moves forward, so segments must be in order of offset, and there must be at least one.
    // The phase runs on across a change of segment, so the wave does not restart there.
    std::size_t seg = 0;
    for (long long n = 0; n < total; ++n) {
        long long at = first + n;
        if (at >= static_cast<long long>(left.size())) break;
        double t = n / sr;
        // Pitch moves slowly, so glide and vibrato are worked out every few samples only.
        if (n % kControlStep == 0) {
            while (seg + 1 < ev.segments.size() && t >= ev.segments[seg + 1].offset) ++seg;
            double freq = ev.segments[seg].freq;
            if (v.glideSemitones != 0.0 && t < v.glideTime) {
                // Starts glideSemitones away and eases into the written pitch: with 12, the
                // frequency is doubled at first and, halfway through, 2^0.25 or about 1.19 times
                // the target.
                double u = 1.0 - t / v.glideTime;
                freq *= std::exp2(v.glideSemitones * u * u / 12.0);
            }
            if (v.vibratoCents > 0.0 && t > v.vibratoDelay) {
                // Vibrato reaches full depth 0.15 s after its delay, so it does not set in
                // abruptly.
                double fade = std::min(1.0, (t - v.vibratoDelay) / 0.15);
                double s = std::sin(2.0 * std::numbers::pi * v.vibratoRate * (t - v.vibratoDelay));
                freq *= std::exp2(v.vibratoCents * fade * s / 1200.0);
            }
            // Half a cycle per sample is the highest pitch the rate can carry; it also keeps
            // polyBlep's two zones from overlapping.
            dt = std::min(freq / sr, 0.5);
            noiseRate = freq * 16.0 / sr;
        }

        double x = 0.0;
        switch (v.wave) {
            case Wave::Pulse12:
            case Wave::Pulse25:
            case Wave::Square: {
                // The phase measured from the falling edge: it wraps to 0 where phase equals duty,
                // so the same correction serves both edges, with opposite signs.
                double p2 = phase + 1.0 - duty;
                if (p2 >= 1.0) p2 -= 1.0;
                x = (phase < duty ? 1.0 : 0.0) - duty;  // zero mean whatever the duty
                x += 0.5 * (polyBlep(phase, dt) - polyBlep(p2, dt));
                x *= 2.0;
                break;
            }
            case Wave::Triangle:
                // Runs from 1 down to -1 and back without a jump, so it needs no polyBlep.
                x = 4.0 * std::abs(phase - 0.5) - 1.0;
                break;
            case Wave::Saw:
                x = 2.0 * phase - 1.0 - polyBlep(phase, dt);
                break;
            case Wave::Sine:
                x = sineAt(phase);
                break;
            case Wave::Noise:
            case Wave::MetalNoise:
                x = noise.next(std::min(noiseRate, 1.0), v.wave == Wave::MetalNoise);
                break;
        }
        phase += dt;  // dt is at most 0.5, so one subtraction wraps it
        if (phase >= 1.0) phase -= 1.0;

        lp += lpA * (x - lp);
        x = lp;
        if (hpA > 0.0) {
            hpLow += hpA * (x - hpLow);
            x -= hpLow;
        }

        double env;
        if (n < gateEnd - first) {
            env = envelopeAt(v.env, t);
        } else {
            // The sample count is rounded up, so u can dip just below 0 at the end; squared, it
            // would rise again, hence the test.
            double u = 1.0 - (t - gateSeconds) / release;
            env = u > 0.0 ? releaseFrom * u * u : 0.0;
        }
        double y = x * env * waveGain;
        left[at] += static_cast<float>(y * gainL);
        right[at] += static_cast<float>(y * gainR);
    }
}

void applyEcho(const Echo& echo, int sampleRate, std::vector<float>& buf) {
    const std::size_t d = static_cast<std::size_t>(std::llround(echo.delay * sampleRate));
    // With no delay, wet[n] would be fed from itself.
    if (d == 0) return;
    std::vector<float> wet(buf.size(), 0.0f);
    for (std::size_t n = d; n < buf.size(); ++n) {
        // Reads the dry signal, so buf must stay unchanged until this loop is done. With feedback
        // 0.5 and mix 0.4 the repeats sound at 0.4, 0.2, 0.1 and so on.
        wet[n] = static_cast<float>(buf[n - d] + echo.feedback * wet[n - d]);
    }
    for (std::size_t n = 0; n < buf.size(); ++n) {
        buf[n] += static_cast<float>(echo.mix * wet[n]);
    }
}

// Linear up to the knee, then bends smoothly towards (never reaching) full scale.
double softLimit(double x) {
    double a = std::abs(x);
    if (a <= kLimiterKnee) return x;
    // tanh has slope 1 at 0, so the curve leaves the knee without a kink. An input of 1.0 gives
    // 0.6 + 0.4 * tanh(1), about 0.905.
    double over = (a - kLimiterKnee) / (1.0 - kLimiterKnee);
    double y = kLimiterKnee + (1.0 - kLimiterKnee) * std::tanh(over);
    return x < 0 ? -y : y;
}

}  // namespace

double Pcm::seconds() const {
    const size_t frames = samples.size() / 2;  // left and right
    return sampleRate > 0 ? static_cast<double>(frames) / sampleRate : 0.0;
}

Pcm renderMml(std::string_view text, int sampleRate, const std::atomic<bool>* stop) {
    if (sampleRate < 8000 || sampleRate > 192000) {
        throw std::invalid_argument("sample rate must be 8000–192000");
    }
    Score score = parseScore(text);
    const double sr = sampleRate;

    double musicEnd = 0.0, tailEnd = 0.0;
    for (const Channel& ch : score.channels) {
        musicEnd = std::max(musicEnd, ch.end);
        double last = ch.end;
        for (const NoteEvent& ev : ch.notes) {
            last = std::max(
                last, ev.start + ev.length * ev.gate + std::max(ev.voice.env.release, kMinRelease));
        }
        tailEnd = std::max(tailEnd, last + ch.echo.tail());
    }
    const std::size_t length = static_cast<std::size_t>(std::llround(musicEnd * sr));
    // tailEnd is never less than musicEnd, so work always exceeds length and the loops below stay
    // within the buffers.
    const std::size_t work = static_cast<std::size_t>(std::ceil(tailEnd * sr)) + 1;

    std::vector<float> mixL(work, 0.0f), mixR(work, 0.0f);
    std::vector<float> left(work), right(work);
    for (const Channel& ch : score.channels) {
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
        // A fixed seed per channel makes the same text render to the same samples each time, while
        // channels with different indexes get different noise.
        Noise noise{0x4a3bu ^ static_cast<uint32_t>(ch.index * 0x111u + 1u)};
        for (const NoteEvent& ev : ch.notes) {
            // Checked between notes, so a stop takes effect once the current note is done; the
            // exception means no partial result is returned.
            if (stop && stop->load(std::memory_order_relaxed)) throw RenderStopped();
            renderNote(ev, sampleRate, noise, left, right);
        }
        if (ch.echo.on()) {
            applyEcho(ch.echo, sampleRate, left);
            applyEcho(ch.echo, sampleRate, right);
        }
        for (std::size_t n = 0; n < work; ++n) {
            mixL[n] += left[n];
            mixR[n] += right[n];
        }
    }

    std::size_t outFrames = work;
    if (score.loop && length > 0) {
        // What rings past the end sounds again over the start, as it would after a real loop.
        for (std::size_t n = length; n < work; ++n) {
            // The modulo lets a tail longer than the loop wrap more than once: with length 1000,
            // frame 2500 lands on 500. A length of 0 takes the other branch.
            mixL[n % length] += mixL[n];
            mixR[n % length] += mixR[n];
        }
        outFrames = length;
    } else {
        // Drop the silent part of the tail estimate.
        while (outFrames > length && std::abs(mixL[outFrames - 1]) < 1e-5f &&
               std::abs(mixR[outFrames - 1]) < 1e-5f) {
            --outFrames;
        }
    }

    // Percussive notes (a sine kick, a decaying pulse) leave a little DC; a 10 Hz high-pass takes
    // it out. A loop first runs once through itself so the filter state at the seam is the steady
    // one.
    const double r = 1.0 - 2.0 * std::numbers::pi * 10.0 / sr;
    for (std::vector<float>* ch : {&mixL, &mixR}) {
        std::vector<float>& x = *ch;
        double prevIn = 0.0, prevOut = 0.0;
        // Pass 0 only advances the filter state; pass 1 writes. The samples are thus still
        // unfiltered when the second pass reads them.
        for (int pass = score.loop ? 0 : 1; pass < 2; ++pass) {
            for (std::size_t n = 0; n < outFrames; ++n) {
                double in = x[n];
                double out = in - prevIn + r * prevOut;
                prevIn = in;
                prevOut = out;
                if (pass == 1) x[n] = static_cast<float>(out);
            }
        }
    }

    Pcm pcm;
    pcm.sampleRate = sampleRate;
    pcm.samples.resize(outFrames * 2);
    for (std::size_t n = 0; n < outFrames; ++n) {
        for (int c = 0; c < 2; ++c) {
            // With this gain the mix reaches the limiter's knee at 0.6 / 0.32 = 1.875; quieter
            // passages stay linear.
            double x = softLimit((c == 0 ? mixL[n] : mixR[n]) * kMasterGain);
            double scaled = x * 32767.0;
            // The cast truncates towards zero, so half a step is added away from zero to round.
            // Full scale gives 32767.5, which still becomes 32767 and fits.
            pcm.samples[2 * n + c] = static_cast<int16_t>(scaled + (scaled < 0 ? -0.5 : 0.5));
        }
    }
    return pcm;
}

}  // namespace cf
