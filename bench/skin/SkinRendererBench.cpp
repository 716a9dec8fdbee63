// The status tick's drawing: the gauge update and the repaint of the region it answers.

#include "skin/SkinPictures.h"
#include "skin/SkinRenderer.h"

#include <QPainter>
#include <array>
#include <benchmark/benchmark.h>

namespace {

using tunelet::GaugeLevelForPercent;
using tunelet::SkinButtons;
using tunelet::SkinRenderer;

// For each level, a percent that gives it.
std::array<std::int32_t, 85> PercentForLevel() {
    std::array<std::int32_t, 85> percents{};
    for (std::int32_t percent = 100; percent >= 0; --percent) {
        percents[static_cast<std::size_t>(GaugeLevelForPercent(percent))] = percent;
    }
    return percents;
}

// What the face widget's paint event does with the answered region.
void PaintRegion(QImage& window, const QImage& face, const QRegion& region) {
    if (region.isEmpty()) {
        return;
    }
    QPainter painter(&window);
    for (const QRect& rect : region) {
        painter.drawImage(rect, face, rect);
    }
}

struct Face {
    SkinRenderer renderer{tunelet::skin::SkinStrip()};
    SkinButtons buttons = tunelet::InitialButtons();
    std::int32_t level = 0;
    QImage window{150, 150, QImage::Format_ARGB32_Premultiplied};
    Face() { renderer.composeFace(buttons, level); }
};

// One row more on each tick; going back down to 0 every 84 rises is left out of the timing.
template <bool Paint> void RiseOneRow(benchmark::State& state) {
    Face face;
    const auto percents = PercentForLevel();
    for (auto _ : state) {
        if (face.level == 84) {
            state.PauseTiming();
            face.renderer.setGauge(0, face.level, face.buttons);
            state.ResumeTiming();
        }
        const std::int32_t percent = percents[static_cast<std::size_t>(face.level + 1)];
        const QRegion region = face.renderer.setGauge(percent, face.level, face.buttons);
        if constexpr (Paint) {
            PaintRegion(face.window, face.renderer.face(), region);
        }
        benchmark::DoNotOptimize(region);
    }
}

void BM_GaugeRiseOneRow(benchmark::State& state) {
    RiseOneRow<false>(state);
}

void BM_StatusTickRiseOneRow(benchmark::State& state) {
    RiseOneRow<true>(state);
}

void BM_StatusTickUnchanged(benchmark::State& state) {
    Face face;
    face.renderer.setGauge(50, face.level, face.buttons);
    for (auto _ : state) {
        const QRegion region = face.renderer.setGauge(50, face.level, face.buttons);
        PaintRegion(face.window, face.renderer.face(), region);
        benchmark::DoNotOptimize(region);
    }
}

void BM_FullRepaint(benchmark::State& state) {
    Face face;
    for (auto _ : state) {
        const QRegion region = face.renderer.composeFace(face.buttons, 42);
        PaintRegion(face.window, face.renderer.face(), region);
        benchmark::DoNotOptimize(region);
    }
}

} // namespace

BENCHMARK(BM_GaugeRiseOneRow);
BENCHMARK(BM_StatusTickRiseOneRow);
BENCHMARK(BM_StatusTickUnchanged);
BENCHMARK(BM_FullRepaint);
BENCHMARK_MAIN();
