/*
 * Installs the real Linux platform services for the length of a desktop test and takes them out
 * again. The constructor hands each service to its setter, the scheduler first, then accessibility
 * and the workspace, then whatever the choice asks for. The destructor calls the same setters with
 * null in the opposite order, so the scheduler goes last.
 */
#include "RealServices.h"

#include "Platform/Accessibility.h"
#include "Platform/Clipboard.h"
#include "Platform/HotKeys.h"
#include "Platform/KeyEvents.h"
#include "Platform/Linux/AtspiAccessibility.h"
#include "Platform/Linux/EwmhWorkspace.h"
#include "Platform/Linux/HunspellSpellChecker.h"
#include "Platform/Linux/QtClipboard.h"
#include "Platform/Linux/XHotKeys.h"
#include "Platform/Linux/XKeyEvents.h"
#include "Platform/SpellChecker.h"
#include "Platform/Workspace.h"
#include "Runtime/RealScheduler.h"

#include <QClipboard>

using namespace Platform;

RealServices::RealServices() : RealServices(Choice{}) {}

RealServices::RealServices(Choice choice) : choice(choice) {
    Runtime::setScheduler(std::make_unique<Runtime::RealScheduler>());
    setAccessibility(std::make_unique<Linux::AtspiAccessibility>());
    setWorkspace(std::make_unique<Linux::EwmhWorkspace>());
    if (choice.keys)
        setKeyEvents(std::make_unique<Linux::XKeyEvents>());
    if (choice.hotKeys)
        setHotKeys(std::make_unique<Linux::XHotKeys>());
    if (choice.clipboard)
        setClipboard(std::make_unique<Linux::QtClipboard>());
    if (choice.primarySelection)
        setPrimarySelection(std::make_unique<Linux::QtClipboard>(QClipboard::Selection));
    if (choice.spellChecker)
        setSpellChecker(std::make_unique<Linux::HunspellSpellChecker>());
}

// The stored choice decides what is cleared, so a service this object did not set, such as the hot
// keys by default, is left as it stands.
RealServices::~RealServices() {
    if (choice.spellChecker)
        setSpellChecker(nullptr);
    if (choice.primarySelection)
        setPrimarySelection(nullptr);
    if (choice.clipboard)
        setClipboard(nullptr);
    if (choice.hotKeys)
        setHotKeys(nullptr);
    if (choice.keys)
        setKeyEvents(nullptr);
    setWorkspace(nullptr);
    setAccessibility(nullptr);
    Runtime::setScheduler(nullptr);
}
