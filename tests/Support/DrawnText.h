/*
 * Collects a widget's texts by rendering it onto a paint device whose engine discards shapes and
 * images and keeps the string of each text item. The list is read from the engine once render()
 * returns.
 */
#pragma once

#include <QPaintDevice>
#include <QPaintEngine>
#include <QStringList>
#include <QWidget>

// The texts a widget draws, in the order it draws them, as its painter hands them on: what a
// person reads there, clipping aside.
inline QStringList drawnTexts(QWidget& widget) {
    class Engine : public QPaintEngine {
    public:
        // Claiming every feature keeps the painter from emulating missing ones through other
        // drawing calls.
        Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawImage(const QRectF&, const QImage&, const QRectF&,
                       Qt::ImageConversionFlags) override {}
        // One entry for each item handed over, so a line the painter splits, say between two
        // fonts, gives several.
        void drawTextItem(const QPointF&, const QTextItem& item) override { texts << item.text(); }
        Type type() const override { return QPaintEngine::User; }
        QStringList texts;
    };
    class Device : public QPaintDevice {
    public:
        explicit Device(QSize size) : size(size) {}
        QPaintEngine* paintEngine() const override { return &engine; }
        int metric(PaintDeviceMetric metric) const override {
            switch (metric) {
            case PdmWidth:
                return size.width();
            case PdmHeight:
                return size.height();
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY:
                return 96;
            case PdmWidthMM:
                // Millimetres at 96 dpi in whole numbers, 25.4 mm to the inch: 960 pixels give
                // 254, and 100 give 26.
                return size.width() * 254 / 960;
            case PdmHeightMM:
                return size.height() * 254 / 960;
            case PdmDevicePixelRatio:
                return 1;
            case PdmDevicePixelRatioScaled:
                // Qt also asks for the ratio as a scaled integer, in which the bare scale factor
                // means 1.
                return int(devicePixelRatioFScale());
            case PdmDepth:
                return 32;
            default:
                return 0;
            }
        }
        QSize size;
        // Mutable because paintEngine() is const yet must hand out a pointer through which the
        // painter changes the engine.
        mutable Engine engine;
    };
    Device device(widget.size());
    // Without DrawChildren in the flags, child widgets are not rendered, so their texts stay out
    // of the list.
    widget.render(&device, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    return device.engine.texts;
}
