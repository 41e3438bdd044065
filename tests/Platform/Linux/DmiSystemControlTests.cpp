/*
 * Checks the hardware model that DmiSystemControl puts together from two sysfs files, using a
 * temporary folder in place of /sys. Each case writes the files it has, then asks for hw.model and
 * for a key the class does not answer.
 */
#include "Platform/Linux/DmiSystemControl.h"
#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

namespace {

// The firmware's maker and product name from sysfs; fields it left unfilled count as nothing.
TEST(DmiSystemControl, TheModelIsTheMakerAndProductName) {
    struct Case {
        // No value means the file is not written at all, unlike "\n", which is a file with a blank
        // line. Both count as nothing.
        std::optional<QByteArray> vendor;
        std::optional<QByteArray> product;
        std::optional<QByteArray> model;
    };
    const Case cases[] = {
        {"Dell Inc.\n", "XPS 13 9360\n", "Dell Inc. XPS 13 9360"},
        {std::nullopt, "Standard PC (Q35 + ICH9, 2009)\n", "Standard PC (Q35 + ICH9, 2009)"},
        {"LENOVO\n", std::nullopt, "LENOVO"},
        {std::nullopt, std::nullopt, std::nullopt},
        {"\n", " \n", std::nullopt},
        // The maker is not named twice.
        {"HP\n", "HP EliteBook 840 G5\n", "HP EliteBook 840 G5"},
        // What firmware leaves when nobody filled the fields in.
        {"To Be Filled By O.E.M.\n", "To Be Filled By O.E.M.\n", std::nullopt},
        {"System manufacturer\n", "System Product Name\n", std::nullopt},
        {"ASUSTeK COMPUTER INC.\n", "Default string\n", "ASUSTeK COMPUTER INC."},
        {"to be filled by o.e.m.\n", "B450M DS3H\n", "B450M DS3H"},
    };
    for (const auto& c : cases) {
        // A new folder for each case, so a file left from the previous one cannot stand in for a
        // missing one.
        QTemporaryDir sysfs;
        const QString folder = sysfs.filePath("class/dmi/id");
        QDir().mkpath(folder);
        for (const auto& [name, value] :
             {std::pair{"sys_vendor", c.vendor}, {"product_name", c.product}})
            if (value) {
                // The file is closed, and so flushed, when it goes out of scope, before the
                // control reads it.
                QFile file(folder + "/" + name);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write(*value);
            }
        const Platform::Linux::DmiSystemControl control(sysfs.path());
        EXPECT_EQ(control.value("hw.model"), c.model)
            << c.vendor.value_or("-").toStdString() << " / "
            << c.product.value_or("-").toStdString();
        // An unknown key gives no value, whatever the firmware files hold.
        EXPECT_EQ(control.value("hw.ncpu"), std::nullopt);
    }
}

} // namespace
