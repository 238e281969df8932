#pragma once
// An overlay that lets touches inside its transparent rectangle through to the views beneath, except where
// one of its own visible, interactive subviews lies. Main thread only.
#include "platform/ui/View.h"

class DVPassthroughView : public ui::View
{
public:
    using ui::View::View;

    ui::Rect transparentRect() const { return m_transparentRect; }
    void setTransparentRect(const ui::Rect& rect) { m_transparentRect = rect; }

    bool pointInside(ui::Point p, const ui::Event* event) const override;

private:
    ui::Rect m_transparentRect;
};

// A screen whose transport button stays in reach under full-screen panels that let touches through over
// it (the tablet's root: its top toolbar's Play).
class DVTransportButtonHost
{
public:
    virtual ~DVTransportButtonHost() = default;
    // The button, or null while there is none.
    virtual ui::View* transportPlayButton() = 0;
};
