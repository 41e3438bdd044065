/*
 * Checks which installed applications the chooser lists and how it names them. The test installs
 * desktop files into a folder of its own, for a desktop called XFCE, and sets the bundle info that
 * reads desktop files. It then compares the list with what that desktop's menu would show and
 * looks up single applications by id.
 */
#include "OwnApplications.h"
#include "Platform/Linux/DesktopFileBundleInfo.h"
#include "QtPrinters.h"
#include "Settings/AppChooser.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// The chooser offers what an application menu of this desktop lists, and names any installed
// application by its desktop file.
TEST(AppChooserTest, OffersWhatTheMenuOfThisDesktopListsAndNamesEveryInstalledApp) {
    const OwnApplications installed("XFCE");
    Platform::setBundleInfo(std::make_unique<Platform::Linux::DesktopFileBundleInfo>());
    const QByteArray app = "[Desktop Entry]\nType=Application\nExec=app\n";
    installed.install("org.example.Writer", app + "Name=Writer\n");
    installed.install("org.example.Atlas", app + "Name=Atlas\nIcon=atlas\n");
    installed.install("org.example.Settings", app + "Name=Writer Settings\nNoDisplay=true\n");
    installed.install("org.example.Gnome", app + "Name=Gnome Tool\nOnlyShowIn=GNOME;\n");
    installed.install("org.example.Lxde", app + "Name=Lxde Tool\nOnlyShowIn=LXDE;XFCE;\n");
    installed.install("org.example.NotHere", app + "Name=Not Here\nNotShowIn=XFCE;\n");
    installed.install("org.example.Link", "[Desktop Entry]\nType=Link\nName=A Link\nURL=x\n");

    QStringList offered;
    // Other applications may be listed too, so only those with a desktop file in the test's folder
    // are kept.
    for (const auto& entry : AppChooser::entries())
        if (QFile::exists(installed.folder() + "/" + entry.id + ".desktop"))
            offered << entry.name;
    // The names come sorted, not in the order of installing. Lxde Tool stays because XFCE is in
    // its OnlyShowIn list.
    EXPECT_EQ(offered, (QStringList{"Atlas", "Lxde Tool", "Writer"}));
    EXPECT_EQ(AppChooser::entry("org.example.Atlas")->icon, "atlas");
    // NoDisplay keeps this one out of the list but not from being named; an id that is not
    // installed is its own name.
    EXPECT_EQ(AppChooser::name("org.example.Settings"), "Writer Settings");
    EXPECT_EQ(AppChooser::name("org.example.Missing"), "org.example.Missing");
    // The bundle info is global, so it is cleared for later tests.
    Platform::setBundleInfo(nullptr);
}

} // namespace
