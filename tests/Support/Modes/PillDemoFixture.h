#pragma once

#include "Install.h"
#include "Modes/PillDemoScene.h"
#include "Orb/OrbEngine.h"
#include "Runtime/VirtualScheduler.h"

#include <QImage>
#include <QStringList>
#include <QWidget>
#include <gtest/gtest.h>
#include <initializer_list>

// The demonstration scenes on a virtual clock at a normal time scale.
class PillDemoFixture : public testing::Test {
protected:
    // A command line of the program with `words` after its name.
    static QStringList line(std::initializer_list<const char*> words) {
        QStringList arguments{"tavrin"};
        for (const auto* word : words)
            arguments << word;
        return arguments;
    }

    void SetUp() override {
        clock = install<Runtime::Sim::VirtualScheduler>(Runtime::setScheduler);
        OrbClock::setTimeScale(1);
    }
    void TearDown() override {
        OrbClock::setTimeScale(1);
        Runtime::setScheduler(nullptr);
    }

    // Lets the scene run for `seconds`, a frame drawn every display frame, as on screen.
    void play(DemoScene& scene, double seconds) {
        QImage scratch(scene.size(), QImage::Format_ARGB32_Premultiplied);
        for (double t = 0; t < seconds; t += 1.0 / 60) {
            clock->advance(1.0 / 60);
            scene.render(&scratch, QPoint(), QRegion(), QWidget::DrawChildren);
        }
    }

    // The scene drawn at the clock's present time, at twice its size.
    static QImage frame(QWidget& scene) {
        QImage image(scene.size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::transparent);
        scene.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }

    Runtime::Sim::VirtualScheduler* clock = nullptr;
};
