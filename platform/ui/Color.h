#pragma once
// An RGBA colour of the interface layer, components 0 to 1 in device RGB, not premultiplied.
namespace ui {

struct Hsba
{
    double hue = 0; // 0 to 1, a full turn
    double saturation = 0;
    double brightness = 0;
    double alpha = 0;

    bool operator==(const Hsba&) const = default;
};

struct Color
{
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    // Spelled out so that Color(r, g, b) also compiles where parenthesised aggregate initialisation does not.
    constexpr Color() = default;
    constexpr Color(double r, double g, double b = 0, double a = 1) : red(r), green(g), blue(b), alpha(a) {}

    bool operator==(const Color&) const = default;

    static Color fromWhite(double white, double alpha = 1) { return {white, white, white, alpha}; }
    // Components given as 0 to 255.
    static Color from255(double r, double g, double b, double alpha = 1)
    {
        return {r / 255.0, g / 255.0, b / 255.0, alpha};
    }
    static Color fromHsb(double hue, double saturation, double brightness, double alpha = 1);

    static Color black() { return {0, 0, 0, 1}; }
    static Color white() { return {1, 1, 1, 1}; }
    static Color clear() { return {0, 0, 0, 0}; }
    static Color purple() { return {0.5, 0, 0.5, 1}; }

    Color withAlpha(double a) const { return {red, green, blue, a}; }
    // Hue, saturation, brightness and alpha; a colour with a non-finite component reads back as zeros.
    Hsba hsba() const;
};

} // namespace ui
