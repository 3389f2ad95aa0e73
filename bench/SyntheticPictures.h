#pragma once

#include <QImage>

// Pictures the benchmarks make for themselves, so every run measures the same
// content.
namespace SyntheticPictures {

// Gradients with a fine grain: the covering benchmark's source picture.
QImage GradientNoise(int i_Width, int i_Height);
// A few areas of one colour each, as on a slide or a test card.
QImage Flat(int i_Width, int i_Height);
// Like a photograph: soft shading over several scales, sharp edges, sensor
// grain.
QImage PhotoLike(int i_Width, int i_Height);

} // namespace SyntheticPictures
