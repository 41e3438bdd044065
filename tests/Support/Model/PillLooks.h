#pragma once

#include "Model/PillStyle.h"

#include <optional>

// A look made of the parts the frame tests and benchmarks vary; the rest keeps its defaults.
inline PillLook lookOf(PillColor color, std::optional<PillFinish> finish, PillEffects effects = {},
                       FaceShape shape = FaceShape::pill, bool text = false) {
    PillLook look;
    look.color = color;
    look.finish = finish;
    look.effects = std::move(effects);
    look.faceShape = shape;
    look.showsText = text;
    return look;
}
