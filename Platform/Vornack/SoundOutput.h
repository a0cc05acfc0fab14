#pragma once

// Where a player's sound goes, and the clock the pictures follow: what is
// heard now. A device output through Qt Multimedia, or, where no device
// exists (and in tests), a null output that takes the samples in real time.
// Made and driven on the main thread; clock() and isDrained() from any.

#include "FrameExchange.h"

#include <functional>
#include <memory>

namespace Vornack {

class SoundOutput
{
public:
    // Changes a block's samples in place before they are heard (volume,
    // silence, fades).
    using Shaper = std::function<void(Sound&)>;

    virtual ~SoundOutput() = default;

    // Plays the exchange's sound; the clock stands at `seconds` until the
    // first block is heard.
    virtual void start(std::shared_ptr<FrameExchange> exchange, double seconds, Shaper shaper) = 0;
    virtual void setPaused(bool paused) = 0;
    // Stops and lets go of the exchange.
    virtual void stop() = 0;
    virtual double clock() const = 0;
    // Everything of a finished exchange was heard.
    virtual bool isDrained() const = 0;

    // A device output when one exists and the null output is not asked for.
    static std::unique_ptr<SoundOutput> create();
    static std::unique_ptr<SoundOutput> createNull();
};

} // namespace Vornack
