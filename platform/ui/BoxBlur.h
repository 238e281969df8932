#pragma once
// Blur of an 8-bit alpha plane by three box passes each way, close to a Gaussian of the given sigma (in
// pixels). Internal to the layer (shadows).
namespace ui {

// Box radii of the three passes for a Gaussian of `sigma`; all 0 below half a pixel.
void boxRadiiForSigma(double sigma, int radii[3]);
void boxBlurA8(unsigned char* data, int width, int height, int stride, double sigma);

} // namespace ui
