#pragma once

// The real Linux services a desktop test reads the screen and types through, on the real clock:
// made afresh when this is made and dropped when it goes, so that no test meets another's. The
// accessibility bus and the windows always; the keys and the clipboard unless the test says not;
// the hot keys, the primary selection (a terminal's paste key may read it) and the spell checker
// when it asks for them.
class RealServices {
public:
    struct Choice {
        bool keys = true;
        bool clipboard = true;
        bool hotKeys = false;
        bool primarySelection = false;
        bool spellChecker = false;
    };

    RealServices();
    explicit RealServices(Choice choice);
    ~RealServices();
    RealServices(const RealServices&) = delete;
    RealServices& operator=(const RealServices&) = delete;

private:
    Choice choice;
};
