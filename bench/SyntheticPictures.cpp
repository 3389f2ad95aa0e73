/*
 * Draws test pictures in code, with no file to read. The two with grain are filled pixel by pixel
 * through scanLine from generators with fixed seeds, so repeated calls in one build give equal
 * pixels; the third is a few plain rectangles. The functions share no state and can be called in
 * any order.
 */
#include "SyntheticPictures.h"

#include <QPainter>

#include <cmath>
#include <random>
#include <vector>

namespace SyntheticPictures {

QImage GradientNoise(int i_Width, int i_Height)
{
    QImage image(i_Width, i_Height, QImage::Format_RGB32);
    std::mt19937 random(2024);
    std::uniform_int_distribution<int> grain(-24, 24);
    for (int y = 0; y < i_Height; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < i_Width; ++x) {
            const int noise = grain(random);
            // Dividing by the width less one lets the last column reach the full 255 before noise.
            // One noise value shifts the three channels by different amounts: 20 adds 20 to red
            // and 10 to green and takes 20 from blue.
            const int r = qBound(0, x * 255 / (i_Width - 1) + noise, 255);
            const int g = qBound(0, y * 255 / (i_Height - 1) + noise / 2, 255);
            const int b = qBound(0, 128 + int(90 * std::sin((x + y) / 57.0)) - noise, 255);
            line[x] = qRgb(r, g, b);
        }
    }
    return image;
}

QImage Flat(int i_Width, int i_Height)
{
    QImage image(i_Width, i_Height, QImage::Format_ARGB32);
    image.fill(QColor(24, 40, 72));
    QPainter painter(&image);
    // The areas scale with the picture and do not overlap. At 1920 x 1080 the top strip is 135
    // high, the yellow area spans rows 270 to 485 and the white one starts at row 540.
    painter.fillRect(0, 0, i_Width, i_Height / 8, QColor(230, 230, 230));
    painter.fillRect(i_Width / 10, i_Height / 4, i_Width / 3, i_Height / 2, QColor(200, 60, 40));
    painter.fillRect(i_Width / 2, i_Height / 4, i_Width / 3, i_Height / 5, QColor(250, 200, 0));
    painter.fillRect(i_Width / 2, i_Height / 2, i_Width / 3, i_Height / 4, Qt::white);
    return image;
}

QImage PhotoLike(int i_Width, int i_Height)
{
    // Value noise: random values on coarse grids, smoothly interpolated and
    // summed over octaves, one field per channel.
    std::mt19937 random(77);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    struct Grid
    {
        int cell;
        int columns;
        std::vector<float> values;
    };
    std::vector<Grid> octaves[3];
    for (auto& channel : octaves) {
        for (int cell : {480, 160, 48, 12}) {
            // Two extra columns, because the interpolation also reads the grid point to the right
            // of a pixel's cell. At width 1900 and cell 480 the last pixel is in cell 3 and reads
            // point 4, the last of 5 columns.
            Grid grid{cell, i_Width / cell + 2, {}};
            grid.values.resize(size_t(grid.columns) * (i_Height / cell + 2));
            for (float& value : grid.values)
                value = unit(random);
            channel.push_back(std::move(grid));
        }
    }
    // The weights add up to 1, so the sum stays within 0 to 1 and a channel within 40 to 220
    // before grain.
    const float weights[] = {0.55f, 0.25f, 0.13f, 0.07f};
    auto smooth = [](float t) { return t * t * (3 - 2 * t); };
    std::normal_distribution<float> grain(0.0f, 2.0f);
    QImage image(i_Width, i_Height, QImage::Format_ARGB32);
    for (int y = 0; y < i_Height; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < i_Width; ++x) {
            int rgb[3];
            for (int c = 0; c < 3; ++c) {
                float sum = 0;
                for (size_t o = 0; o < octaves[c].size(); ++o) {
                    const Grid& grid = octaves[c][o];
                    const int gx = x / grid.cell, gy = y / grid.cell;
                    const float fx = smooth(float(x % grid.cell) / grid.cell);
                    const float fy = smooth(float(y % grid.cell) / grid.cell);
                    auto at = [&](int i, int j) { return grid.values[size_t(j) * grid.columns + i]; };
                    const float top = at(gx, gy) + (at(gx + 1, gy) - at(gx, gy)) * fx;
                    const float bottom = at(gx, gy + 1) + (at(gx + 1, gy + 1) - at(gx, gy + 1)) * fx;
                    sum += weights[o] * (top + (bottom - top) * fy);
                }
                rgb[c] = int(40 + 180 * sum + grain(random));
            }
            line[x] = qRgb(qBound(0, rgb[0], 255), qBound(0, rgb[1], 255), qBound(0, rgb[2], 255));
        }
    }
    // Objects with hard edges in front of the soft background.
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    std::uniform_int_distribution<int> channel(0, 255);
    for (int i = 0; i < 12; ++i) {
        painter.setBrush(QColor(channel(random), channel(random), channel(random)));
        const int w = int(unit(random) * i_Width / 4) + 8;
        const int h = int(unit(random) * i_Height / 4) + 8;
        // The corner lies inside the picture, but the ellipse may run past the right or bottom
        // edge and is cut there.
        painter.drawEllipse(int(unit(random) * i_Width), int(unit(random) * i_Height), w, h);
    }
    return image;
}

} // namespace SyntheticPictures
