#pragma once

#include "Pill/PillPanelView.h"

#include <memory>

// The painter the panel draws the pill with.
std::unique_ptr<PillFramePainter> makePillFramePainter();
