// The window host's input: mouse, touch, wheel force and keys from SDL's events into the view tree.
#include "platform/ui/SdlHost.h"
#include "platform/ui/SdlHostImpl.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/UiConstants.h"

namespace ui {

// Mouse positions come in window pixels and the view tree works in points, so at a zoom of 0.5 a
// click at 200 becomes 400. Finger events don't pass through here: handleEvent scales their 0 to 1
// positions by the screen itself.
Point SdlHost::toPoints(double windowX, double windowY) const
{
    return {windowX / m_zoom, windowY / m_zoom};
}

// Without pressure the force stays 0 whatever the wheel holds. Shift replaces the wheel's fraction
// by 1 rather than adding to it, so the result stays within 0 to kMaximumPossibleForce.
double SdlHost::heldForce(bool shift) const
{
    if (!m_pressure) return 0;
    return (shift ? 1.0 : m_wheelForce) * kMaximumPossibleForce;
}

// m_textInput remembers the last answer, so SDL is told only when it changes. With no first
// responder the cast gives null and text input is off. keyDown relies on the same flag to decide
// whether a key belongs to a text field.
void SdlHost::updateTextInput()
{
    const bool wants = dynamic_cast<TextInput*>(Responder::firstResponder()) != nullptr;
    if (wants == m_textInput) return;
    m_textInput = wants;
    if (wants)
        SDL_StartTextInput();
    else
        SDL_StopTextInput();
}

// The pointer must be to a whole SDL_Event; the mouse and key methods cast it again and pick their
// own member of the union.
void SdlHost::handleEvent(const void* event)
{
    const SDL_Event& e = *static_cast<const SDL_Event*>(event);
    const double now = foundation::RunLoop::main().now();
    Application& app = Application::shared();
    switch (e.type) {
    case SDL_QUIT:
        quit();
        break;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            app.becomeActive();
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            app.resignActive();
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            app.enterBackground();
            break;
        case SDL_WINDOWEVENT_RESTORED:
            app.becomeActive();
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            // The composited pixels are still ours: they only go up again.
            m_impl->exposed = true;
            break;
        case SDL_WINDOWEVENT_CLOSE:
            quit();
            break;
        default:
            break;
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        // SDL also makes mouse events out of touches, marked with this id. The finger cases below
        // already deliver those touches, so letting them through would send each one twice.
        if (e.button.which != SDL_TOUCH_MOUSEID) mouseButton(event, e.type == SDL_MOUSEBUTTONDOWN);
        break;
    case SDL_MOUSEMOTION:
        if (e.motion.which != SDL_TOUCH_MOUSEID) mouseMotion(event);
        break;
    case SDL_MOUSEWHEEL:
        if (m_pressure) {
            // A wheel step of 1 adds 0.05, so 20 steps take the force from 0 to full. The bar's
            // area has a negative y because it counts from the window's bottom edge: at zoom 2 the
            // -16 becomes 8 points above it.
            m_wheelForce = std::clamp(m_wheelForce + 0.05 * e.wheel.y, 0.0, 1.0);
            // The bar's pixels are composited again under its new length.
            m_window->dirtyRegion().add({kForceBarArea.x / m_zoom,
                                         m_profile.screen.height + kForceBarArea.y / m_zoom,
                                         kForceBarArea.w / m_zoom, kForceBarArea.h / m_zoom});
            // Turning the wheel moves no pointer, so a finger held still gets its new force
            // through a Moved touch at the mouse's current place.
            if (m_pointerFinger)
                m_window->sendTouch(
                    m_pointerFinger, TouchPhase::Moved,
                    [&] {
                        int x = 0, y = 0;
                        SDL_GetMouseState(&x, &y);
                        return toPoints(x, y);
                    }(),
                    heldForce(SDL_GetModState() & KMOD_SHIFT), now);
        }
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        // SDL gives finger positions as fractions of the window, so the zoom plays no part: 0.5 on
        // a screen 400 points wide is 200.
        const Point p{e.tfinger.x * m_profile.screen.width, e.tfinger.y * m_profile.screen.height};
        const double force = m_pressure ? e.tfinger.pressure * kMaximumPossibleForce : 0;
        auto it = m_impl->touchFingers.find(e.tfinger.fingerId);
        if (e.type == SDL_FINGERDOWN) {
            // The counter is shared with the mouse's fingers and only goes up, so a fingerId that
            // SDL uses again still starts a touch under a new id. With the counter at 5 the id is
            // 1005.
            const int id = 1000 + m_impl->nextFinger++;
            m_impl->touchFingers[e.tfinger.fingerId] = id;
            m_window->sendTouch(id, TouchPhase::Began, p, force, now);
        } else if (it != m_impl->touchFingers.end()) {
            // A motion or lift whose finger has no entry in the map is dropped, as there is no
            // touch to continue.
            const bool up = e.type == SDL_FINGERUP;
            m_window->sendTouch(it->second, up ? TouchPhase::Ended : TouchPhase::Moved, p, force, now);
            // Erased only after the lift is sent, because the entry supplies the touch's id.
            if (up) m_impl->touchFingers.erase(it);
        }
        break;
    }
    case SDL_TEXTINPUT:
        sendText(e.text.text);
        break;
    case SDL_KEYDOWN:
        keyDown(event);
        break;
    default:
        if (e.type == m_impl->wakeEvent) break; // only wakes the wait
        break;
    }
    // Done after the switch, so that a touch mouseButton has just begun is found here too.
    if (Touch* t = m_pointerFinger ? m_window->touchForFinger(m_pointerFinger) : nullptr)
        t->setMaximumPossibleForce(m_pressure ? kMaximumPossibleForce : 0);
}

// An id of 0 in the finger members means that finger is up; nextFinger starts at 1, so no real
// finger gets 0.
void SdlHost::mouseButton(const void* event, bool down)
{
    const SDL_MouseButtonEvent& b = static_cast<const SDL_Event*>(event)->button;
    if (b.button != SDL_BUTTON_LEFT) return;
    const double now = foundation::RunLoop::main().now();
    const Point p = toPoints(b.x, b.y);
    const SDL_Keymod mods = SDL_GetModState();
    const double force = heldForce(mods & KMOD_SHIFT);
    // Pinning happens on the press alone. The release that follows finds no pointer finger and
    // does nothing, which is what leaves the pinned finger down.
    if (down && (mods & KMOD_CTRL)) {
        // Pins a second finger, or lifts the pinned one when clicked near it.
        if (m_pinnedFinger && std::hypot(p.x - m_pinnedAt.x, p.y - m_pinnedAt.y) < 20) {
            // The lift is sent where the finger was pinned, not where the click fell up to 20
            // points away. A Ctrl+click farther off leaves the pin as it is.
            m_window->sendTouch(m_pinnedFinger, TouchPhase::Ended, m_pinnedAt, 0, now);
            m_pinnedFinger = 0;
        } else if (!m_pinnedFinger) {
            m_pinnedFinger = m_impl->nextFinger++;
            m_pinnedAt = p;
            m_window->sendTouch(m_pinnedFinger, TouchPhase::Began, p, force, now);
        }
        return;
    }
    if (down) {
        // A further press keeps the current finger; a new id here would leave the first touch
        // without its Ended.
        if (m_pointerFinger) return;
        m_pointerFinger = m_impl->nextFinger++;
        m_window->sendTouch(m_pointerFinger, TouchPhase::Began, p, force, now);
        if (mods & KMOD_ALT) {
            // Point reflection about the centre: with the centre at x 200, a press at 150 puts the
            // mirrored finger at 250.
            const Point c = m_window->bounds().center();
            m_mirrorFinger = m_impl->nextFinger++;
            m_window->sendTouch(m_mirrorFinger, TouchPhase::Began, {2 * c.x - p.x, 2 * c.y - p.y}, force,
                                now);
        }
    } else if (m_pointerFinger) {
        m_window->sendTouch(m_pointerFinger, TouchPhase::Ended, p, 0, now);
        m_pointerFinger = 0;
        // The mirrored finger lifts with the pointer's, whether or not Alt is still held.
        if (m_mirrorFinger) {
            const Point c = m_window->bounds().center();
            m_window->sendTouch(m_mirrorFinger, TouchPhase::Ended, {2 * c.x - p.x, 2 * c.y - p.y}, 0, now);
            m_mirrorFinger = 0;
        }
    }
}

// Motion without a pressed button sends nothing. Shift is read again for each motion, so the force
// can change in the middle of a drag.
void SdlHost::mouseMotion(const void* event)
{
    const SDL_MouseMotionEvent& m = static_cast<const SDL_Event*>(event)->motion;
    if (!m_pointerFinger) return;
    const double now = foundation::RunLoop::main().now();
    const Point p = toPoints(m.x, m.y);
    const double force = heldForce(SDL_GetModState() & KMOD_SHIFT);
    m_window->sendTouch(m_pointerFinger, TouchPhase::Moved, p, force, now);
    if (m_mirrorFinger) {
        const Point c = m_window->bounds().center();
        m_window->sendTouch(m_mirrorFinger, TouchPhase::Moved, {2 * c.x - p.x, 2 * c.y - p.y}, force, now);
    }
}

// A key is offered to the text field first, then held back if it will arrive as typed text, and
// only then handed to the application's shortcuts.
void SdlHost::keyDown(const void* event)
{
    const SDL_KeyboardEvent& k = static_cast<const SDL_Event*>(event)->key;
    const bool ctrl = k.keysym.mod & KMOD_CTRL;
    std::optional<Key> key;
    switch (k.keysym.sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        key = Key::Return;
        break;
    case SDLK_BACKSPACE:
        key = Key::Backspace;
        break;
    case SDLK_DELETE:
        key = Key::Delete;
        break;
    case SDLK_LEFT:
        key = Key::Left;
        break;
    case SDLK_RIGHT:
        key = Key::Right;
        break;
    case SDLK_HOME:
        key = Key::Home;
        break;
    case SDLK_END:
        key = Key::End;
        break;
    case SDLK_ESCAPE:
        key = Key::Escape;
        break;
    case SDLK_a:
        // Without Ctrl the key stays unset, and the letter is left to the typed-text test below.
        if (ctrl) key = Key::SelectAll;
        break;
    case SDLK_c:
        if (ctrl) key = Key::Copy;
        break;
    case SDLK_x:
        if (ctrl) key = Key::Cut;
        break;
    case SDLK_v:
        if (ctrl) key = Key::Paste;
        break;
    default:
        break;
    }
    // An editing key the field refuses goes on: Escape, for one, has code 27, passes the printable
    // test below and reaches the shortcut handler.
    if (m_textInput && key && sendKey(*key)) return;
    // Codes 32 to 126 are the printable ASCII keys, Space included, so Space types in a field and
    // is a shortcut elsewhere. Ctrl and Alt combinations go on to the handler.
    if (m_textInput && !ctrl && !(k.keysym.mod & KMOD_ALT) && k.keysym.sym >= 32 && k.keysym.sym < 127)
        return; // typed text arrives as a text event
    if (m_keyHandler)
        m_keyHandler({SDL_GetKeyName(k.keysym.sym), ctrl, bool(k.keysym.mod & KMOD_SHIFT),
                      bool(k.keysym.mod & KMOD_ALT)});
}

} // namespace ui
