#pragma once

// The players' overlay: reFresh() shows every live player's picture again,
// with the overlay drawn anew (watermark and subtitle changes). Main thread.

class HighLevelSubWindow
{
public:
    static HighLevelSubWindow& window();
    void reFresh();

private:
    HighLevelSubWindow() = default;
};
