#include "Pill/PillPanelPainter.h"

#include "Pill/PillView.h"

#include <optional>

namespace {

// The pill as the one pill view draws it; the view, with its springs and the phase it
// presents, lives as long as the panel's content.
class PillViewPainter : public PillFramePainter {
public:
    QImage frame(const PillInput& input, const PillLook& look, double t, QSizeF size,
                 double pixelRatio) override {
        if (!view) {
            view.emplace(input, look, std::nullopt, PillPanelView::maxFPS);
        } else {
            view->setInput(input, t);
            view->setLook(look);
        }
        return view->render(size, pixelRatio, t);
    }
    QString label() const override { return view ? view->label() : QString(); }
    QString hint() const override { return view ? view->hint().value_or(QString()) : QString(); }

private:
    std::optional<PillView> view;
};

} // namespace

std::unique_ptr<PillFramePainter> makePillFramePainter() {
    return std::make_unique<PillViewPainter>();
}
