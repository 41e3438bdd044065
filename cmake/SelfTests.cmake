# Self-test modes of the executable, run headless on the simulated desktop.
set(selfTestEnvironment "TAVRIN_PLATFORM=sim;QT_QPA_PLATFORM=offscreen")

function(tavrin_mode_test name)
  add_test(NAME mode.${name} COMMAND tavrin ${ARGN})
  set_tests_properties(mode.${name} PROPERTIES LABELS mode ENVIRONMENT "${selfTestEnvironment}")
endfunction()

# A command line that must be refused for `option` with status 2.
function(tavrin_refusal_test name option)
  string(REPLACE ";" " " argText "${ARGN}")
  add_test(NAME refuse.${name}
    COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:tavrin> -DOPTION=${option}
      "-DARGS=${argText}" -P ${CMAKE_SOURCE_DIR}/cmake/ExpectRefusal.cmake)
  set_tests_properties(refuse.${name} PROPERTIES LABELS mode ENVIRONMENT "${selfTestEnvironment}")
endfunction()

# A command line that must be refused with status 2 and exactly `line`.
function(tavrin_refusal_line name line)
  string(REPLACE ";" " " argText "${ARGN}")
  add_test(NAME refuse.${name}
    COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:tavrin> "-DLINE=${line}"
      "-DARGS=${argText}" -P ${CMAKE_SOURCE_DIR}/cmake/ExpectRefusal.cmake)
  set_tests_properties(refuse.${name} PROPERTIES LABELS mode ENVIRONMENT "${selfTestEnvironment}")
endfunction()

tavrin_refusal_test(bogus --bogus --bogus)
tavrin_refusal_test(subOptionAlone --keep notaflag --keep)
# Short options and plain words name no mode either; Qt's own options are Qt's.
tavrin_refusal_test(shortUnknown -x -x)
tavrin_refusal_test(shortVersion -v -v)
tavrin_refusal_test(plainWords hello hello world)
tavrin_refusal_test(afterQtOption -x -platform offscreen -x)
# A mode's flag without its value says what the mode needs.
tavrin_refusal_line(valueFlagLast "Tavrin: --orbtest needs a fixture file." notaflag --orbtest)
tavrin_refusal_line(transcribeAlone "Tavrin: --transcribe needs an audio file." --transcribe)
tavrin_refusal_line(boosttestAlone "Tavrin: --boosttest needs a WAV file." --boosttest)
# A number no mode option takes, through the real executable: refused before the mode starts.
foreach(value nan inf 0 -1 1e9 soon)
  tavrin_refusal_line(seconds.${value}
    "Tavrin: --seconds needs a number from 0.1 to 3600, not ${value}." --hudloop --seconds ${value})
endforeach()
tavrin_refusal_line(secondsMissing "Tavrin: --seconds needs a number from 0.1 to 3600."
  --pilldemo --seconds)
tavrin_refusal_line(zoomZero "Tavrin: --zoom needs a number from 0.1 to 100, not 0." --skindemo --zoom 0)
tavrin_refusal_line(fpsHuge "Tavrin: --fps needs a number from 0.1 to 120, not 1e9."
  --pilldemo --record frames --fps 1e9)
tavrin_refusal_line(countFraction "Tavrin: --count needs a whole number from 1 to 100, not 2.5."
  --e2e --count 2.5)
tavrin_refusal_line(repeatZero "Tavrin: --repeat needs a whole number from 1 to 100, not 0."
  --qualitycheck --repeat 0)
tavrin_refusal_line(gainNan "Tavrin: --gain needs a number from 0.01 to 100, not nan."
  --transcribe clip.wav --gain nan)
# An option given twice, whatever its values: only one of them would count.
tavrin_refusal_line(twice.seconds "Tavrin: --seconds is given more than once."
  --hudloop --seconds 1 --seconds nan)
tavrin_refusal_line(twice.gain "Tavrin: --gain is given more than once."
  --transcribe clip.wav --gain 2 --gain 2)
tavrin_refusal_line(twice.polish "Tavrin: --polish is given more than once."
  --transcribe clip.wav --polish --expect words --polish)
tavrin_refusal_line(twice.mode "Tavrin: --texttest is given more than once." --texttest --texttest)
tavrin_refusal_line(twice.unknown "Tavrin: --bogus is given more than once." --bogus --bogus)
tavrin_refusal_line(twice.version "Tavrin: --version is given more than once." --version --version)
tavrin_refusal_line(twice.help "Tavrin: --help is given more than once." --help --help)
# Every argument is used by the mode or refused: an option joined to its value, an option or a
# word the mode does not take, a second mode.
tavrin_refusal_line(joinedValue
  "Tavrin: --gain=0.01 is not understood; give the value apart, as in --gain 0.01."
  --transcribe clip.wav --gain=0.01)
tavrin_refusal_line(joinedSwitch "Tavrin: --help=1 is not understood; --help takes no value."
  --help=1)
tavrin_refusal_line(unknownAfterMode
  "Tavrin: --usage does not take --bogus; run tavrin --help for its options." --usage --bogus)
tavrin_refusal_line(misspeltOption
  "Tavrin: --transcribe does not take --gian; run tavrin --help for its options."
  --transcribe clip.wav --gian 0.01)
tavrin_refusal_line(twoModes "Tavrin: --transcribe and --usage are two modes; run one at a time."
  --transcribe clip.wav --usage)
tavrin_refusal_line(windowsizeBad
  "Tavrin: --windowsize needs WIDTHxHEIGHT, two numbers from 1, not 900x700x1."
  --settingspreview general --windowsize 900x700x1)
# Nothing stands beside --help, -h or --version, and no argument is left unread: a text, a kind
# of app, one of two opposite switches, a size too small to show, an option for frames not
# recorded.
tavrin_refusal_line(versionBeside "Tavrin: --version does not take --bogus; give it alone."
  --version --bogus)
tavrin_refusal_line(versionAndMode "Tavrin: --version does not take --usage; give it alone."
  --version --usage)
tavrin_refusal_line(helpBeforeMode "Tavrin: --help does not take --transcribe; give it alone."
  --help --transcribe x)
tavrin_refusal_line(helpWithAMode "Tavrin: --help does not take --texttest; give it alone."
  --texttest --help)
tavrin_refusal_line(helpAndVersion "Tavrin: -h does not take --version; give it alone."
  -h --version)
tavrin_refusal_line(processAlone "Tavrin: --process needs a text." --process)
tavrin_refusal_line(processCategory
  "Tavrin: --category needs a kind of app: messaging, email, documents, code, terminal, aiChat or other, not bogus."
  --process hello --category bogus)
tavrin_refusal_line(polishBoth "Tavrin: --transcribe takes --polish or --no-polish, not both."
  --transcribe clip.wav --polish --no-polish)
tavrin_refusal_line(zoomTiny "Tavrin: --zoom needs a number from 0.1 to 100, not 1e-300."
  --pilldemo --zoom 1e-300)
tavrin_refusal_line(tallTiny "Tavrin: --tall needs a number from 460 to 16384, not 1e-300."
  --settingspreview --tall 1e-300)
tavrin_refusal_line(scaleHuge "Tavrin: --scale needs a number from 0.1 to 100, not 1e308."
  --pilldemo --record frames --scale 1e308)
tavrin_refusal_line(scaleAlone "Tavrin: --scale goes with --record, which is not given."
  --pilldemo --scale 1e-300)
# Whatever the arguments hold, a refusal is one line on standard error, nothing on the output.
add_test(NAME refuse.oneLine COMMAND ${CMAKE_SOURCE_DIR}/tests/Scripts/refusals $<TARGET_FILE:tavrin>)
set_tests_properties(refuse.oneLine PROPERTIES LABELS mode)
# A Qt platform that cannot be loaded, named on the command line or in the environment, ends
# every mode in one line with status 1 instead of Qt's abort.
foreach(run "option;-platform bogus --usage;QT_QPA_PLATFORM=offscreen"
    "variable;--version;QT_QPA_PLATFORM=bogus")
  list(GET run 0 name)
  list(GET run 1 args)
  list(GET run 2 platform)
  separate_arguments(args)
  add_test(NAME mode.platformUnloadable.${name}
    COMMAND env ${platform} sh -c "\"$0\" \"$@\" 2>&1; echo \"status $?\"" $<TARGET_FILE:tavrin> ${args})
  set_tests_properties(mode.platformUnloadable.${name} PROPERTIES LABELS mode
    PASS_REGULAR_EXPRESSION "^Tavrin: Qt's platform bogus could not be loaded; the platforms here are [a-z, ]+\.\nstatus 1\n$")
endforeach()

tavrin_mode_test(promptguardtest --promptguardtest)
tavrin_mode_test(polishguardtest --polishguardtest)
tavrin_mode_test(orbtest --orbtest ${CMAKE_SOURCE_DIR}/tests/Support/fixtures/orb-frames.json)
tavrin_mode_test(bloomtest --bloomtest)
tavrin_mode_test(pixeltest --pixeltest)
tavrin_mode_test(menuiconsheet --menuiconsheet ${CMAKE_BINARY_DIR}/menu-icon-sheet.png)
# A sheet that cannot be written is a failure, not a sheet made.
tavrin_mode_test(menuiconsheetUnwritable --menuiconsheet ${CMAKE_BINARY_DIR}/no-such-folder/sheet.png)
set_tests_properties(mode.menuiconsheetUnwritable PROPERTIES WILL_FAIL TRUE)
tavrin_mode_test(hotkeytest --hotkeytest)
set_tests_properties(mode.hotkeytest PROPERTIES PASS_REGULAR_EXPRESSION
  "^HOTKEYTEST OK: 9 cases \\+ paste \\+ search clock\n$")
tavrin_mode_test(categorytest --categorytest)
set_tests_properties(mode.categorytest PROPERTIES PASS_REGULAR_EXPRESSION "^CATEGORYTEST OK\n$")
tavrin_mode_test(micpicktest --micpicktest)
# A fresh simulated store: no words, every rung locked; nothing running and the machine cool.
tavrin_mode_test(usage --usage)
set_tests_properties(mode.usage PROPERTIES PASS_REGULAR_EXPRESSION
  "^USAGE: 0 words · 0-day streak · 0 min saved\n(  🔒 [0-9,.]+ +[^\n]+\n)+  🔒 200[,.]?000  Galaxy \\+ Pixels\n$")
tavrin_mode_test(gamecheck --gamecheck)
# The text self-test on the real Linux services: the spell checker the clean-up asks, and the
# desktop files the games-category cases read.
add_test(NAME mode.texttest COMMAND tavrin --texttest)
set_tests_properties(mode.texttest PROPERTIES LABELS mode ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
  PASS_REGULAR_EXPRESSION "^TEXTTEST OK: [0-9]+ cases\n$")
set_tests_properties(mode.gamecheck PROPERTIES PASS_REGULAR_EXPRESSION "^GAMECHECK: nothing to pause for\n$")
tavrin_mode_test(learntest --learntest)
tavrin_mode_test(detaillogtest --detaillogtest)
# A file that cannot be read prints its failure line alone.
tavrin_mode_test(transcribeMissing --transcribe ${CMAKE_BINARY_DIR}/no-such-recording.wav)
set_tests_properties(mode.transcribeMissing PROPERTIES
  PASS_REGULAR_EXPRESSION "^TRANSCRIBE FAIL: [^\n]+\n$")
# A display that is named but cannot be reached (a stale DISPLAY over SSH), with Qt left to
# choose its platform: a mode runs headless as without a display, and the tray app and a preview
# say why they cannot be shown in one line, all without Qt's abort.
foreach(run "texttest;--texttest;TEXTTEST OK: [0-9]+ cases\nstatus 0"
    "app;;Tavrin: the display :77 cannot be reached [^\n]+\nstatus 1"
    "hudpreview;--hudpreview;Tavrin: the display :77 cannot be reached to show --hudpreview on.\nstatus 1")
  list(GET run 0 name)
  list(GET run 1 flag)
  list(GET run 2 expected)
  add_test(NAME mode.unreachableDisplay.${name}
    COMMAND env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY DISPLAY=:77 sh -c "\"$0\" $1 2>&1; echo \"status $?\""
      $<TARGET_FILE:tavrin> ${flag})
  set_tests_properties(mode.unreachableDisplay.${name} PROPERTIES LABELS mode
    PASS_REGULAR_EXPRESSION "^${expected}\n$")
endforeach()

# On the simulated desktop's speakers (volume 0.5) the mode's three verdicts must all be OK: the
# last one, a volume set while the speakers come back, stays as set.
tavrin_mode_test(ducktest --ducktest)
set_tests_properties(mode.ducktest PROPERTIES PASS_REGULAR_EXPRESSION
  "DUCK: speakers 0.500 → 0.[0-9]+ → 0.[0-9]+  OK\nDUCK: after 3 quick dictations 0.[0-9]+ \\(started 0.500\\)  OK\nDUCK: set to 0.025 while coming back → 0.025  OK\n$")

# The pill loop on the simulated 1440 x 900 display: the panel's rectangle, printed once.
tavrin_mode_test(hudloop --hudloop --quick --seconds 1.5)
set_tests_properties(mode.hudloop PROPERTIES PASS_REGULAR_EXPRESSION "^HUD rect 510,802,420,100\n$")

# A mode judged by its status, its whole output and, for window snapshots, the image's size.
function(tavrin_mode_result name status output)
  cmake_parse_arguments(PARSE_ARGV 3 mode "" "PNG;SIZE" "ARGS")
  string(REPLACE ";" " " argText "${mode_ARGS}")
  add_test(NAME mode.${name}
    COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:tavrin> "-DARGS=${argText}" -DSTATUS=${status}
      "-DOUTPUT=${output}" "-DPNG=${mode_PNG}" "-DSIZE=${mode_SIZE}"
      -P ${CMAKE_SOURCE_DIR}/cmake/ExpectModeResult.cmake)
  set_tests_properties(mode.${name} PROPERTIES LABELS mode ENVIRONMENT "${selfTestEnvironment}")
endfunction()

tavrin_mode_result(reviewtest 0 "^REVIEWTEST OK\n$" ARGS --reviewtest)
# --help and -h alone print the usage with status 0; --version alone the version.
string(REPLACE "." "\\." versionPattern "${PROJECT_VERSION}")
set(usagePattern "^Usage: tavrin \\[MODE \\[OPTIONS\\]\\]\n.*\nDictation tools:\n.*  --transcribe FILE .*\nBenchmarks and tools:\n(  --[^\n]+\n(    [^\n]+\n)*)+$")
tavrin_mode_result(help 0 "${usagePattern}" ARGS --help)
tavrin_mode_result(helpShort 0 "${usagePattern}" ARGS -h)
tavrin_mode_result(version 0 "^Tavrin ${versionPattern}\n$" ARGS --version)
set(iconFolder ${CMAKE_BINARY_DIR}/icon-export/nested)
tavrin_mode_result(exportIcon 0 "^ICON OK: ${iconFolder}\n$" ARGS --export-icon ${iconFolder})
# A folder that cannot be made (its parent is a file) fails with the reason, also for root.
tavrin_mode_result(exportIconUnwritable 1 "^ICON FAIL: [^\n]*CMakeCache.txt/icons[^\n]*\n$"
  ARGS --export-icon ${CMAKE_BINARY_DIR}/CMakeCache.txt/icons)
tavrin_mode_result(bugreportpreview 0 "^$" ARGS --bugreportpreview --snapshot
  ${CMAKE_BINARY_DIR}/bugreportpreview.png PNG ${CMAKE_BINARY_DIR}/bugreportpreview.png
  SIZE 1000x940)
tavrin_mode_result(feedbackpreview 0 "^$" ARGS --reviewpreview --feedback --snapshot
  ${CMAKE_BINARY_DIR}/feedbackpreview.png PNG ${CMAKE_BINARY_DIR}/feedbackpreview.png
  SIZE 1000x940)
tavrin_mode_result(reviewpreview 0 "^$" ARGS --reviewpreview --snapshot
  ${CMAKE_BINARY_DIR}/reviewpreview.png PNG ${CMAKE_BINARY_DIR}/reviewpreview.png
  SIZE "800x[0-9]+")

# The look self-tests: `count` "ok" lines and the OK line, nothing else, on the simulated
# desktop and on the Linux settings files, which the test leaves without a suite file.
function(tavrin_look_selftest name flag count summary environment)
  set(config ${CMAKE_BINARY_DIR}/look-selftests/${name})
  add_test(NAME mode.${name}
    COMMAND sh -c "rm -rf \"$1\"; out=$(\"$0\" --${flag}); echo \"status $?\"; printf '%s\\n' \"$out\" | grep -c '^ok   '; printf '%s\\n' \"$out\" | grep -v '^ok   '; ls -A \"$1/tavrin\" 2>/dev/null; true"
      $<TARGET_FILE:tavrin> ${config})
  set_tests_properties(mode.${name} PROPERTIES LABELS mode
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;XDG_CONFIG_HOME=${config};${environment}"
    PASS_REGULAR_EXPRESSION "^status 0\n${count}\n${summary} OK\n$")
endfunction()
foreach(test "finishtest;76;FINISHTEST" "colortest;199;COLORTEST" "facetest;9;FACETEST"
    "trytest;16;TRYTEST")
  list(GET test 0 flag)
  list(GET test 1 count)
  list(GET test 2 summary)
  tavrin_look_selftest(${flag} ${flag} ${count} ${summary} "TAVRIN_PLATFORM=sim")
  tavrin_look_selftest(${flag}Linux ${flag} ${count} ${summary} "")
endforeach()
# A settings folder that cannot be made (its parent is a file, which stops root too).
foreach(test "finishtest;FINISHTEST;corvane.finishtest" "colortest;COLORTEST;corvane.colortest")
  list(GET test 0 flag)
  list(GET test 1 summary)
  list(GET test 2 suite)
  tavrin_mode_result(${flag}Unwritable 1
    "^${summary} FAIL: cannot open the settings suite ${suite}\n$" ARGS --${flag})
  set_tests_properties(mode.${flag}Unwritable PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/CMakeCache.txt/config")
endforeach()

# The demonstration scenes: each prints where its window is, or records frames at twice its
# size instead.
tavrin_mode_result(pilldemo 0 "^DEMO window [0-9]+ rect -?[0-9]+,-?[0-9]+,600,200\n$"
  ARGS --pilldemo --seconds 1)
tavrin_mode_result(pilldemoZoom 0 "^DEMO window [0-9]+ rect -?[0-9]+,-?[0-9]+,1200,400\n$"
  ARGS --pilldemo --zoom 2 --slow 2.5 --seconds 1)
set(demoFrames ${CMAKE_BINARY_DIR}/demo-frames)
foreach(scene "pilldemo;1200x400;--pilldemo" "clip;720x220;--pilldemo --clip --skin galaxy"
    "effectclip;720x220;--effectdemo --clip --effect pixels" "skindemo;1520x1640;--skindemo"
    "effectdemo;1760x1120;--effectdemo" "cases;1760x1120;--effectdemo --cases"
    "faces;1760x1320;--effectdemo --faces" "tiles;1760x600;--effectdemo --tiles"
    "celebratedemo;1040x400;--celebratedemo --updated 2.1 --rainbow")
  list(GET scene 0 name)
  list(GET scene 1 size)
  list(GET scene 2 flags)
  tavrin_mode_result(record.${name} 0 "^$"
    ARGS ${flags} --record ${demoFrames}/${name} --scale 2 --fps 1 --seconds 2
    PNG ${demoFrames}/${name}/f00000.png SIZE ${size})
endforeach()
# A frame that cannot be written ends the recording with its path; a snapshot is never taken.
add_test(NAME mode.recordUnwritable
  COMMAND sh -c "out=$(\"$0\" --pilldemo --record \"$1\" --seconds 1 2>&1); echo \"status $?\"; printf '%s\\n' \"$out\" | grep '^Tavrin:'"
    $<TARGET_FILE:tavrin> ${CMAKE_BINARY_DIR}/CMakeCache.txt/frames)
set_tests_properties(mode.recordUnwritable PROPERTIES LABELS mode ENVIRONMENT "${selfTestEnvironment}"
  PASS_REGULAR_EXPRESSION "^status 1\nTavrin: could not write frame [^\n]*/CMakeCache.txt/frames/f00000.png\n$")
add_test(NAME mode.pilldemoSnapshot
  COMMAND sh -c "rm -f \"$1\"; \"$0\" --pilldemo --snapshot \"$1\" --seconds 1 2>/dev/null; echo \"status $?\"; test -e \"$1\" && echo 'a snapshot was taken'; true"
    $<TARGET_FILE:tavrin> ${CMAKE_BINARY_DIR}/demo-snapshot.png)
set_tests_properties(mode.pilldemoSnapshot PROPERTIES LABELS mode ENVIRONMENT "${selfTestEnvironment}"
  PASS_REGULAR_EXPRESSION "^DEMO window [0-9]+ rect -?[0-9]+,-?[0-9]+,600,200\nstatus 0\n$")

# The settings on a real full disk, where the machine lets a test mount a small filesystem: the
# tests of every program that holds any.
set(fullDiskPrograms ${testPrograms})
list(TRANSFORM fullDiskPrograms PREPEND "$<TARGET_FILE:")
list(TRANSFORM fullDiskPrograms APPEND ">")
add_test(NAME mode.fullDisk
  COMMAND ${CMAKE_SOURCE_DIR}/tests/Scripts/full-disk ${fullDiskPrograms})
set_tests_properties(mode.fullDisk PROPERTIES LABELS mode SKIP_RETURN_CODE 77)

# Desktop tests: the real Linux services on private X displays.
# Two private desktops at a time, each test on one of two lanes in turn: a desktop test mostly
# waits on real applications, which answer the keys, the clipboard and the accessibility bus only
# as fast as a loaded machine lets them, so more desktops at once would load it into their time
# limits. The unit and mode tests run beside the desktop tests, but nothing of this build runs
# beside one marked TIMED, whose verdict rests on how soon something happens. The desktop tests
# are the longest road through the run: they start first. The sanitised build's few go one at a
# time.
set(desktopLanes 2)
if(TAVRIN_SANITIZE)
  set(desktopLanes 1)
endif()
set(desktopLane 0)
function(tavrin_desktop_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "TIMED" "" "")
  add_test(NAME desktop.${name} COMMAND ${CMAKE_SOURCE_DIR}/scripts/with-desktop
    ${arg_UNPARSED_ARGUMENTS})
  set_tests_properties(desktop.${name} PROPERTIES LABELS desktop COST 1000)
  if(arg_TIMED)
    set_tests_properties(desktop.${name} PROPERTIES RUN_SERIAL TRUE)
  else()
    set_tests_properties(desktop.${name} PROPERTIES RESOURCE_LOCK desktop${desktopLane})
    math(EXPR next "(${desktopLane} + 1) % ${desktopLanes}")
    set(desktopLane ${next} PARENT_SCOPE)
  endif()
endfunction()

if(NOT TAVRIN_SANITIZE)
  tavrin_desktop_test(appStarts ${CMAKE_SOURCE_DIR}/tests/Scripts/desktop/app-starts $<TARGET_FILE:tavrin>)
  tavrin_desktop_test(keyboardLayout $<TARGET_FILE:tavrin_desktop_tests>
    --gtest_filter=XKeyboardLayoutOnDesktop.*)
  tavrin_desktop_test(keysAndPaste TIMED $<TARGET_FILE:tavrin_desktop_tests> --gtest_filter=DeliveryOnDesktop.*)
  tavrin_desktop_test(audio TIMED $<TARGET_FILE:tavrin_desktop_tests> --gtest_filter=AudioOnDesktop.*)
  tavrin_desktop_test(monitorInput TIMED $<TARGET_FILE:tavrin_desktop_tests>
    --gtest_filter=MonitorInputOnDesktop.*)
  tavrin_desktop_test(pillPanel TIMED ${CMAKE_COMMAND} -E env TAVRIN_EXE=$<TARGET_FILE:tavrin>
    $<TARGET_FILE:tavrin_desktop_tests> --gtest_filter=PillPanelOnDesktop.*)
  tavrin_desktop_test(workspace $<TARGET_FILE:tavrin_desktop_tests> --gtest_filter=WorkspaceOnDesktop.*)
  tavrin_desktop_test(learning $<TARGET_FILE:tavrin_desktop_tests> --gtest_filter=LearningOnDesktop.*)
  tavrin_desktop_test(dictation $<TARGET_FILE:tavrin_desktop_tests> --gtest_filter=DictationOnDesktop.*)
  tavrin_desktop_test(audioModes ${CMAKE_SOURCE_DIR}/tests/Scripts/desktop/audio-modes $<TARGET_FILE:tavrin>)
  tavrin_desktop_test(trayMenu ${CMAKE_SOURCE_DIR}/tests/Scripts/desktop/tray-menu $<TARGET_FILE:tavrin>
    ${CMAKE_BINARY_DIR}/test-artifacts)
  tavrin_desktop_test(setupWindow ${CMAKE_SOURCE_DIR}/tests/Scripts/desktop/setup-window
    $<TARGET_FILE:tavrin> ${CMAKE_BINARY_DIR}/test-artifacts)
  tavrin_desktop_test(trayCopy $<TARGET_FILE:tavrin_desktop_tests> --gtest_filter=AppDelegateOnDesktop.*)
  tavrin_desktop_test(appShell ${CMAKE_COMMAND} -E env TAVRIN_EXE=$<TARGET_FILE:tavrin>
    $<TARGET_FILE:tavrin_desktop_tests> --gtest_filter=AppShellOnDesktop.*:LostDisplayOnDesktop.*:FullSettingsOnDesktop.*)
  tavrin_desktop_test(appLog ${CMAKE_COMMAND} -E env TAVRIN_EXE=$<TARGET_FILE:tavrin>
    $<TARGET_FILE:tavrin_desktop_tests> --gtest_filter=AppLogOnDesktop.*)
  tavrin_desktop_test(settings $<TARGET_FILE:tavrin_desktop_tests> --gtest_filter=SettingsOnDesktop.*)
  tavrin_desktop_test(recordedTalkKey ${CMAKE_COMMAND} -E env TAVRIN_EXE=$<TARGET_FILE:tavrin>
    $<TARGET_FILE:tavrin_desktop_tests> --gtest_filter=RunningAppSettingsOnDesktop.*)
  tavrin_desktop_test(ownWidgets TIMED ${CMAKE_COMMAND} -E env QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
    $<TARGET_FILE:tavrin_desktop_tests> --gtest_filter=OwnWidgetsOnDesktop.*)
  tavrin_desktop_test(screenReader ${CMAKE_COMMAND} -E env TAVRIN_EXE=$<TARGET_FILE:tavrin>
    $<TARGET_FILE:tavrin_desktop_tests> --gtest_filter=ScreenReaderOnDesktop.*)
  tavrin_desktop_test(modelSwitch ${CMAKE_COMMAND} -E env TAVRIN_EXE=$<TARGET_FILE:tavrin>
    $<TARGET_FILE:tavrin_desktop_tests> --gtest_filter=ModelSwitchOnDesktop.*)
  tavrin_desktop_test(brokenModels TIMED ${CMAKE_COMMAND} -E env TAVRIN_EXE=$<TARGET_FILE:tavrin>
    $<TARGET_FILE:tavrin_desktop_tests> --gtest_filter=BrokenModelOnDesktop.*)
  tavrin_desktop_test(lookTab ${CMAKE_COMMAND} -E env TAVRIN_EXE=$<TARGET_FILE:tavrin>
    $<TARGET_FILE:tavrin_desktop_tests> --gtest_filter=LookTabOnDesktop.*:*/LookTabLowRowsOnDesktop.*)
  tavrin_desktop_test(pillLoading $<TARGET_FILE:tavrin_desktop_tests>
                      --gtest_filter=*/PillLoadingOnDesktop.*)
  # The clipboard's other readers: a second paste while the first waits, a clipboard manager that
  # takes every copy, an application reading on a connection of its own, a question asked before
  # a paste, programs reading or taking the clipboard while a stopped editor waits, a window
  # closed before it read.
  tavrin_desktop_test(sharedClipboard ${CMAKE_COMMAND} -E env
    TAVRIN_SECOND_READER=$<TARGET_FILE:tavrin_second_reader>
    $<TARGET_FILE:tavrin_desktop_tests> --gtest_filter=SharedClipboardOnDesktop.*)
  # Dictations into a mail program's message body, a rich editor whose document holds its text in
  # paragraphs.
  tavrin_desktop_test(mailBody $<TARGET_FILE:tavrin_desktop_tests> --gtest_filter=MailBodyOnDesktop.*)
  # Windows off the accessibility bus, a program an interpreter runs, a window that names no
  # process, a window given a closed one's id, and the start that switches the bus on.
  tavrin_desktop_test(offTheBus ${CMAKE_COMMAND} -E env TAVRIN_EXE=$<TARGET_FILE:tavrin>
    TAVRIN_PLAIN_WINDOW=$<TARGET_FILE:tavrin_plain_window>
    $<TARGET_FILE:tavrin_desktop_tests> --gtest_filter=OffTheBusOnDesktop.*)
  # Dictations into terminals Tavrin knows by their desktop entries and into a default xterm, and
  # a word processor known the same way.
  tavrin_desktop_test(debianApps ${CMAKE_COMMAND} -E env TAVRIN_EXE=$<TARGET_FILE:tavrin>
    $<TARGET_FILE:tavrin_desktop_tests> --gtest_filter=DebianAppsOnDesktop.*)
  # Dictations spoken from the press into Konsole, a stopped application, fields off the bus and
  # after a command typed in xterm, Esc with the talk key held, a dictation right after one that
  # nothing took, Mousepad stopped across its paste, and a quit while it is.
  tavrin_desktop_test(listening ${CMAKE_COMMAND} -E env TAVRIN_EXE=$<TARGET_FILE:tavrin>
    $<TARGET_FILE:tavrin_desktop_tests> --gtest_filter=ListeningOnDesktop.*)
  # Dictations into terminals that paste their own way, and into a window that takes no paste.
  tavrin_desktop_test(pasteTargets ${CMAKE_COMMAND} -E env TAVRIN_EXE=$<TARGET_FILE:tavrin>
    $<TARGET_FILE:tavrin_desktop_tests> --gtest_filter=PasteTargetsOnDesktop.*)
  # Dictations on Dvorak, on a Russian layout alone, with a Ctrl+Shift group toggle and with a
  # Compose talk key.
  tavrin_desktop_test(keyboardLayouts ${CMAKE_COMMAND} -E env TAVRIN_EXE=$<TARGET_FILE:tavrin>
    $<TARGET_FILE:tavrin_desktop_tests> --gtest_filter=KeyboardLayoutsOnDesktop.*)
  # The windows the settings open, read from the screen on a bare X server and under xcompmgr.
  tavrin_desktop_test(secondaryWindows ${CMAKE_COMMAND} -E env TAVRIN_EXE=$<TARGET_FILE:tavrin>
    $<TARGET_FILE:tavrin_desktop_tests> --gtest_filter=*SecondaryWindowsOnDesktop.*)
  # Apart: the walk-through reads the app's widgets on the test's own thread.
  tavrin_desktop_test(setupWalkThrough ${CMAKE_COMMAND} -E env TAVRIN_EXE=$<TARGET_FILE:tavrin>
    $<TARGET_FILE:tavrin_desktop_tests> --gtest_filter=OnboardingOnDesktop.ANewcomer*)
  tavrin_desktop_test(defaultTalkKey ${CMAKE_COMMAND} -E env TAVRIN_EXE=$<TARGET_FILE:tavrin>
    $<TARGET_FILE:tavrin_desktop_tests> --gtest_filter=OnboardingOnDesktop.WithNoStoredKey*)
  tavrin_desktop_test(setupFirstTryOnLoading ${CMAKE_COMMAND} -E env TAVRIN_EXE=$<TARGET_FILE:tavrin>
    $<TARGET_FILE:tavrin_desktop_tests> --gtest_filter=OnboardingOnDesktop.DictatesOnTheLoadingPage*)
  tavrin_desktop_test(setupPracticeSpacing ${CMAKE_COMMAND} -E env TAVRIN_EXE=$<TARGET_FILE:tavrin>
    $<TARGET_FILE:tavrin_desktop_tests> --gtest_filter=OnboardingOnDesktop.ASecondDictation*)
  tavrin_desktop_test(setupKeyboardFocus ${CMAKE_COMMAND} -E env TAVRIN_EXE=$<TARGET_FILE:tavrin>
    $<TARGET_FILE:tavrin_desktop_tests> --gtest_filter=OnboardingOnDesktop.TabShows*)
  tavrin_desktop_test(setupWindowMove ${CMAKE_COMMAND} -E env TAVRIN_EXE=$<TARGET_FILE:tavrin>
    $<TARGET_FILE:tavrin_desktop_tests> --gtest_filter=OnboardingOnDesktop.AClickOnTheBackground*)
  tavrin_desktop_test(setupKeyboardWalk ${CMAKE_COMMAND} -E env TAVRIN_EXE=$<TARGET_FILE:tavrin>
    $<TARGET_FILE:tavrin_desktop_tests> --gtest_filter=KeyboardWalkOnDesktop.*)
  # Set-up at twice the scale, and under qt6ct's dark colours and a large font.
  tavrin_desktop_test(setupUnderTheDesktopsLook ${CMAKE_COMMAND} -E env TAVRIN_EXE=$<TARGET_FILE:tavrin>
    $<TARGET_FILE:tavrin_desktop_tests> --gtest_filter=OnboardingOnDesktop.UnderTheDesktops*)
  tavrin_desktop_test(endToEnd TIMED ${CMAKE_COMMAND} -E env TAVRIN_EXE=$<TARGET_FILE:tavrin>
    $<TARGET_FILE:tavrin_desktop_tests> --gtest_filter=EndToEndOnDesktop.*:-EndToEndOnDesktop.Signals*)
  # Thirty quits by signal just after a paste, on a busy machine: about two minutes.
  tavrin_desktop_test(quitAfterPaste TIMED ${CMAKE_COMMAND} -E env TAVRIN_EXE=$<TARGET_FILE:tavrin>
    $<TARGET_FILE:tavrin_desktop_tests> --gtest_filter=EndToEndOnDesktop.Signals*)
  tavrin_desktop_test(editorDictation ${CMAKE_COMMAND} -E env TAVRIN_EXE=$<TARGET_FILE:tavrin>
    $<TARGET_FILE:tavrin_desktop_tests> --gtest_filter=EditorDictationOnDesktop.*)
  # Dictations beside an application whose sheet reports 2147483647 children and one that
  # stopped answering, and into KWrite, whose containers Qt marks focused ahead of the editor.
  tavrin_desktop_test(hostileApps TIMED ${CMAKE_COMMAND} -E env TAVRIN_EXE=$<TARGET_FILE:tavrin>
    TAVRIN_COUNTLESS_WINDOW=$<TARGET_FILE:tavrin_countless_window>
    $<TARGET_FILE:tavrin_desktop_tests> --gtest_filter=HostileAppsOnDesktop.*)
  # Dictations into LibreOffice Calc's formula bar, above a sheet whose cells are made as they are
  # asked for, and into a field of twenty million characters.
  tavrin_desktop_test(boundedRequests ${CMAKE_COMMAND} -E env TAVRIN_EXE=$<TARGET_FILE:tavrin>
    TAVRIN_LONG_TEXT_WINDOW=$<TARGET_FILE:tavrin_long_text_window>
    $<TARGET_FILE:tavrin_desktop_tests> --gtest_filter=BoundedRequestsOnDesktop.*)
  # Dictations joined to what stands before them: after a typed comma in GNOME Text Editor,
  # LibreOffice Impress, Pidgin (talking to a stand-in chat server) and AbiWord, into a Calc cell
  # that is not being edited and into Chromium's address bar.
  tavrin_desktop_test(joins ${CMAKE_COMMAND} -E env TAVRIN_EXE=$<TARGET_FILE:tavrin>
    $<TARGET_FILE:tavrin_desktop_tests> --gtest_filter=JoinsOnDesktop.*)
  tavrin_desktop_test(qtEditors ${CMAKE_COMMAND} -E env TAVRIN_EXE=$<TARGET_FILE:tavrin>
    $<TARGET_FILE:tavrin_desktop_tests> --gtest_filter=QtEditorsOnDesktop.*)
  tavrin_desktop_test(accessibilityStress ${CMAKE_COMMAND} -E env TAVRIN_STRESS_SECONDS=15
    $<TARGET_FILE:tavrin_desktop_tests> --gtest_filter=AccessibilityStressOnDesktop.*)
  tavrin_desktop_test(feedback ${CMAKE_COMMAND} -E env TAVRIN_EXE=$<TARGET_FILE:tavrin>
    $<TARGET_FILE:tavrin_desktop_tests> --gtest_filter=FeedbackOnDesktop.*)
  tavrin_desktop_test(saveReport ${CMAKE_COMMAND} -E env TAVRIN_EXE=$<TARGET_FILE:tavrin>
    $<TARGET_FILE:tavrin_desktop_tests> --gtest_filter=SaveReportOnDesktop.*)
  # The end-to-end tool dictating into a real Mousepad and the stand-in chat window.
  tavrin_desktop_test(endToEndTool ${CMAKE_COMMAND} -E env TAVRIN_EXE=$<TARGET_FILE:tavrin>
    TAVRIN_CHAT_WINDOW=$<TARGET_FILE:tavrin_chat_window>
    $<TARGET_FILE:tavrin_desktop_tests> --gtest_filter=EndToEndToolOnDesktop.*)
  tavrin_desktop_test(pillDemo ${CMAKE_COMMAND} -E env TAVRIN_EXE=$<TARGET_FILE:tavrin>
    $<TARGET_FILE:tavrin_desktop_tests> --gtest_filter=PillDemoOnDesktop.*)
  # Dictations into a real Chromium's rich-text field, after Return and Shift+Return.
  tavrin_desktop_test(browserFields ${CMAKE_COMMAND} -E env TAVRIN_EXE=$<TARGET_FILE:tavrin>
    $<TARGET_FILE:tavrin_desktop_tests> --gtest_filter=BrowserFieldsOnDesktop.*)
  # Long use: twenty dictations into a real editor; the script brings its own desktop.
  add_test(NAME desktop.soak COMMAND ${CMAKE_SOURCE_DIR}/scripts/soak 20 ${CMAKE_BINARY_DIR})
  set_tests_properties(desktop.soak PROPERTIES LABELS desktop RUN_SERIAL TRUE)
else()
  # The accessibility library shared between threads only shows its faults to the sanitisers,
  # so the sanitised build talks to a real editor from two threads for a minute.
  # Leak checking stays with the unit run: here the accessibility library now and then keeps one
  # small string of its own past the end, which says nothing about the threads this run is for.
  tavrin_desktop_test(accessibilityStressSanitized ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
    $<TARGET_FILE:tavrin_desktop_tests> --gtest_filter=AccessibilityStressOnDesktop.*)
  set_tests_properties(desktop.accessibilityStressSanitized PROPERTIES LABELS "unit;desktop")
  # The sanitised app, whose leak check at the exit finds what a quit left behind of a
  # dictation. Its stacks are unwound in full, through the system's libraries built without frame
  # pointers, so that a leak of the accessibility library is told by the call that made it.
  tavrin_desktop_test(quitSanitized ${CMAKE_COMMAND} -E env TAVRIN_EXE=$<TARGET_FILE:tavrin>
    ASAN_OPTIONS=fast_unwind_on_malloc=0
    LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/Support/lsan.supp
    $<TARGET_FILE:tavrin_desktop_tests> --gtest_filter=SanitizedQuitOnDesktop.*)
  set_tests_properties(desktop.quitSanitized PROPERTIES LABELS "unit;desktop")
endif()

# Speech modes on this machine's recogniser, with the distribution's English model linked into a
# private models folder.
set(speechData ${CMAKE_BINARY_DIR}/speech-data)
set(speechModel ${speechData}/tavrin/models/en-us-v2)
file(MAKE_DIRECTORY ${speechModel})
foreach(name en-us en-us.lm.bin cmudict-en-us.dict)
  file(CREATE_LINK /usr/share/pocketsphinx/model/en-us/${name} ${speechModel}/${name} SYMBOLIC)
endforeach()

function(tavrin_speech_test name pass)
  add_test(NAME mode.${name} COMMAND ${ARGN})
  set_tests_properties(mode.${name} PROPERTIES LABELS mode PASS_REGULAR_EXPRESSION "${pass}"
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;XDG_DATA_HOME=${speechData};XDG_STATE_HOME=${speechData}/state;XDG_CONFIG_HOME=${speechData}/config")
endfunction()

# Transducers put in by hand that sherpa-onnx would end the process on, read past a buffer for or
# exhaust memory with never end "--transcribe", in the plain and the sanitised builds alike.
add_test(NAME mode.hostileTransducers
  COMMAND ${CMAKE_SOURCE_DIR}/tests/Scripts/hostile-transducers $<TARGET_FILE:tavrin>)
set_tests_properties(mode.hostileTransducers PROPERTIES LABELS "unit;mode" TIMEOUT 900
  ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/Support/lsan.supp")

# What the modes print holds no control character a terminal acts on, whatever their input, the
# names of their files or their speech model's answer.
add_test(NAME mode.printedLines
  COMMAND ${CMAKE_SOURCE_DIR}/tests/Scripts/printed-lines $<TARGET_FILE:tavrin> ${CMAKE_SOURCE_DIR})
set_tests_properties(mode.printedLines PROPERTIES LABELS mode
  ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/Support/lsan.supp")

# Damaged model files, found before they load, through "--transcribe" and "--boosttest": modes
# alone, so they run beside the desktop tests. Among the longest: it starts first.
if(NOT TAVRIN_SANITIZE)
  add_test(NAME mode.damagedModels
    COMMAND ${CMAKE_SOURCE_DIR}/tests/Scripts/damaged-models $<TARGET_FILE:tavrin>)
  # Dozens of model loads: a machine of two busy cores stretches them past the usual five minutes.
  set_tests_properties(mode.damagedModels PROPERTIES LABELS mode COST 1000 TIMEOUT 900)
  # "--transcribe" on the real speech services, and a damaged model repaired by the next one.
  foreach(run "transcribe;transcribe" "repairedModel;repaired-model")
    list(GET run 0 name)
    list(GET run 1 script)
    add_test(NAME mode.${name} COMMAND ${CMAKE_SOURCE_DIR}/tests/Scripts/${script}
      $<TARGET_FILE:tavrin>)
    set_tests_properties(mode.${name} PROPERTIES LABELS mode)
  endforeach()
endif()

tavrin_speech_test(selftest "SELFTEST OK: load=[0-9]+\\.[0-9]s transcribe=" $<TARGET_FILE:tavrin> --selftest)
# A sentence spoken by flite is heard and typed; a silent file types nothing.
set(spokenClip ${CMAKE_BINARY_DIR}/speechcheck-spoken.wav)
tavrin_speech_test(speechcheck
  "speechcheck-spoken.wav +kept [0-9.]+s  voice 1.00  conf [0-9.]+  heard \"please send (a|the) report to my manager\"  → types \"please send[^\n]*\nsilence.wav +kept [0-9.]+s  voice 0.00  conf [0-9.]+  heard \"[^\"]*\"  → types \"\"\n"
  sh -c "flite -voice slt -t 'please send the report to my manager' -o ${spokenClip} && exec $<TARGET_FILE:tavrin> --speechcheck ${spokenClip} ${CMAKE_SOURCE_DIR}/tests/Support/fixtures/silence.wav")

# A name the dictionary lacks, spoken by flite, is heard wrong plainly and right when boosted.
set(boostClip ${CMAKE_BINARY_DIR}/boosttest-spoken.wav)
file(MAKE_DIRECTORY ${speechData}/tavrin/models/kws-110m)
foreach(name en-us cmudict-en-us.dict)
  file(CREATE_LINK /usr/share/pocketsphinx/model/en-us/${name}
    ${speechData}/tavrin/models/kws-110m/${name} SYMBOLIC)
endforeach()
tavrin_speech_test(boosttest "plain:   please ask [^T\n]*to open the dashboard\nboosted: please ask Tavrin to open the dashboard\n"
  sh -c "flite -voice slt -t 'please ask Tavrin to open the dashboard' -o ${boostClip} && exec $<TARGET_FILE:tavrin> --boosttest ${boostClip} --words Tavrin,Grafana")

# What is no file at the log's place (a named pipe, a link, a folder) is set aside, and a mode
# that logs ends as usual.
add_test(NAME mode.logPaths
  COMMAND ${CMAKE_SOURCE_DIR}/tests/Scripts/log-paths $<TARGET_FILE:tavrin> ${CMAKE_SOURCE_DIR})
set_tests_properties(mode.logPaths PROPERTIES LABELS mode)

# A model lock that is no lock file (a folder, a named pipe) ends --transcribe in time, with the
# reason in the log and, where the model must first be copied in, in the failure.
add_test(NAME mode.modelLockPaths
  COMMAND ${CMAKE_SOURCE_DIR}/tests/Scripts/model-lock-paths $<TARGET_FILE:tavrin>)
set_tests_properties(mode.modelLockPaths PROPERTIES LABELS mode)

# The transducer model from a model hub on this computer, through the real download code.
set(modelDownloadFolder ${CMAKE_BINARY_DIR}/modeldownloadtest/parakeet-tdt-0.6b-v2-int8)
add_test(NAME mode.modeldownloadtest
  COMMAND sh -c "rm -rf \"$2\" && exec \"$0\" \"$1\" --modeldownloadtest \"$2\""
    ${CMAKE_SOURCE_DIR}/scripts/local-model-hub $<TARGET_FILE:tavrin> ${modelDownloadFolder})
set_tests_properties(mode.modeldownloadtest PROPERTIES LABELS mode
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
  PASS_REGULAR_EXPRESSION "progress 1.000 compiling\nMODELDOWNLOADTEST OK: ${modelDownloadFolder}\n")

# The settings window alone on each tab, rendered at twice its 760 x 580 content.
function(tavrin_settings_snapshot name width height)
  string(REPLACE ";" " " argText "${ARGN}")
  add_test(NAME mode.settingspreview.${name}
    COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:tavrin> "-DARGS=${argText}"
      -DOUT=${CMAKE_BINARY_DIR}/settings-${name}.png -DWIDTH=${width} -DHEIGHT=${height}
      -P ${CMAKE_SOURCE_DIR}/cmake/ExpectSettingsSnapshot.cmake)
  set_tests_properties(mode.settingspreview.${name} PROPERTIES LABELS mode
    ENVIRONMENT "${selfTestEnvironment}")
endfunction()
foreach(tab shortcut writing dictionary general pill)
  tavrin_settings_snapshot(${tab} 1520 1160 ${tab})
endforeach()
tavrin_settings_snapshot(windowsize 1800 1400 general --windowsize 900x700)
tavrin_settings_snapshot(tall 1520 3000 dictionary --tall)
tavrin_settings_snapshot(fakeupdate 1520 1160 general --fakeupdate 9.9)
# The Look tab in a tall window: stage, rows and rewards panel in one snapshot.
tavrin_settings_snapshot(pillTall 1520 1800 pill --windowsize 760x900)

# The quality check, each run in a folder of its own so its report lands there; a command's
# status is printed after its output so the pattern sees both.
set(qualityFolder ${CMAKE_BINARY_DIR}/qualitycheck)
set(qualityModel ${CMAKE_SOURCE_DIR}/tests/Support/fixtures/quality-model.json)
function(tavrin_quality_test name environment pass command)
  file(MAKE_DIRECTORY ${qualityFolder}/${name})
  add_test(NAME mode.${name}
    COMMAND sh -c "rm -rf build.noindex; ${command}" $<TARGET_FILE:tavrin>
    WORKING_DIRECTORY ${qualityFolder}/${name})
  set_tests_properties(mode.${name} PROPERTIES LABELS mode PASS_REGULAR_EXPRESSION "${pass}"
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${environment}")
endfunction()

# A report that cannot be written says so where its name would stand.
tavrin_quality_test(qualitycheckReportBlocked
  "TAVRIN_PLATFORM=sim;TAVRIN_LANGUAGE_MODEL_SCRIPT=${qualityModel}"
  "\nQUALITYCHECK OK\nReport not written: ${qualityFolder}/qualitycheckReportBlocked/build.noindex/quality-[0-9-]+\\.txt \\([^\n]+\\)\nstatus 0\n$"
  "touch build.noindex; \"$0\" --qualitycheck; echo \"status $?\"")
# The Linux platform has no language model: that line alone, status 1, and no report folder.
tavrin_quality_test(qualitycheckSkipped ""
  "^QUALITYCHECK SKIPPED: no on-device language model on this system\nstatus 1\n$"
  "\"$0\" --qualitycheck; echo \"status $?\"; test -e build.noindex && echo 'a report was written'; true")
tavrin_quality_test(qualitycheckMissing "TAVRIN_PLATFORM=sim"
  "^QUALITYCHECK FAIL: couldn't read nosuch.json\n  No such file or directory\nstatus 1\n$"
  "\"$0\" --qualitycheck nosuch.json; echo \"status $?\"")
# The shipped corpus, found from another folder, cleaned up with the fixture's model answers.
tavrin_quality_test(qualitycheck "TAVRIN_PLATFORM=sim;TAVRIN_LANGUAGE_MODEL_SCRIPT=${qualityModel}"
  "^Tavrin quality check, [^\n]+\n3 run\\(s\\) per sentence\n(ok   #[0-9]+ [a-zA-Z]+( \\(too short to polish\\))?\n)+[0-9]+ of [0-9]+ passed; polish refused [0-9]+ of [0-9]+ times\nQUALITYCHECK OK\nReport: ${qualityFolder}/qualitycheck/build.noindex/quality-[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]\\.txt\nstatus 0\n$"
  "\"$0\" --qualitycheck; echo \"status $?\"")
# A script that cannot be used stops any mode before it starts.
set(brokenModel ${CMAKE_BINARY_DIR}/broken-model.json)
file(WRITE ${brokenModel} "{\"replies\": [{\"prompt\": \"Transcript: hi\"}]}\n")
tavrin_quality_test(brokenModelScript "TAVRIN_PLATFORM=sim;TAVRIN_LANGUAGE_MODEL_SCRIPT=${brokenModel}"
  "^TAVRIN_LANGUAGE_MODEL_SCRIPT: ${brokenModel}: replies\\[0\\]: needs exactly one of \"answer\", \"error\" or \"never\"\nstatus 1\n$"
  "\"$0\" --categorytest 2>&1; echo \"status $?\"")
# Audio on this machine's recogniser: every sentence spoken by flite, heard and cleaned up. Only
# the shape of the lines is checked; how well the recogniser hears is the report's business.
tavrin_quality_test(qualitycheckAudio
  "XDG_DATA_HOME=${speechData};XDG_STATE_HOME=${speechData}/state;XDG_CONFIG_HOME=${speechData}/config;TAVRIN_LANGUAGE_MODEL_SCRIPT=${qualityModel}"
  "^Tavrin quality check, [^\n]+\nwith audio \\(flite's slt voice, room noise added\\)\n1 run\\(s\\) per sentence\n((ok  |FAIL) #[0-9]+ [^\n]+\n(     [^\n]*\n)*)+[0-9]+ of [0-9]+ passed; polish refused [0-9]+ of [0-9]+ times[^\n]*\n(Polished on some runs[^\n]*\n)?speech model missed [0-9]+ of [0-9]+ words \\([0-9]+\\.[0-9]%\\)[^\n]*\nQUALITYCHECK (OK|FAILED)\nReport: ${qualityFolder}/qualitycheckAudio/build.noindex/quality-audio-[0-9-]+\\.txt\n$"
  "exec \"$0\" --qualitycheck --audio --repeat 1")

# The benchmark's clip maker with this machine's voices, then pocketsphinx over the clean and
# noisy clips of the four flite voices, which must meet the targets the script names.
set(benchClips ${CMAKE_BINARY_DIR}/bench-clips)
add_test(NAME mode.benchPrep
  COMMAND sh -c "rm -rf \"$1\" && \"$0\" --bench-prep \"$1\" && echo \"$(ls \"$1\"/*.wav | wc -l) wav\""
    $<TARGET_FILE:tavrin> ${benchClips})
set_tests_properties(mode.benchPrep PROPERTIES LABELS mode FIXTURES_SETUP benchClips
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
  PASS_REGULAR_EXPRESSION "^BENCH PREP OK: 288 clips in ${benchClips}\n288 wav\n$")
tavrin_speech_test(benchFliteVoices "BENCH TARGETS OK"
  ${CMAKE_SOURCE_DIR}/scripts/bench-flite-voices $<TARGET_FILE:tavrin> ${benchClips}
  ${CMAKE_BINARY_DIR}/bench-flite-clips)
# Hundreds of clips through the recogniser: a machine of two busy cores stretches them past the
# usual five minutes.
set_tests_properties(mode.benchFliteVoices PROPERTIES FIXTURES_REQUIRED benchClips TIMEOUT 900)
# A folder that holds no clip fails before any engine is made.
tavrin_mode_result(benchNoClips 1 "^BENCH FAIL: no clips in ${CMAKE_BINARY_DIR}/no-such-clips\n$"
  ARGS --bench ${CMAKE_BINARY_DIR}/no-such-clips --only pocketsphinx)

# Sizes and files no mode can handle whole: refused with their line, within 4 GB of memory.
if(TAVRIN_SANITIZE)
  set(boundsMemory "")
else()
  set(boundsMemory 4194304)
endif()
add_test(NAME mode.bounds
  COMMAND ${CMAKE_SOURCE_DIR}/tests/Scripts/bounds $<TARGET_FILE:tavrin> ${CMAKE_SOURCE_DIR} ${boundsMemory})
set_tests_properties(mode.bounds PROPERTIES LABELS mode)

# No preview, demo, tool or self-test changes the settings of a user who has used Tavrin (its
# counters, its look and the vocabulary seeded into it) or leaves a file beside them; @WORK@ is
# the run's own folder.
function(tavrin_leaves_settings name)
  add_test(NAME mode.leavesSettings.${name}
    COMMAND ${CMAKE_SOURCE_DIR}/tests/Scripts/leaves-settings $<TARGET_FILE:tavrin>
      ${CMAKE_SOURCE_DIR}/tests/Support/fixtures/user-settings.json ${ARGN})
  set_tests_properties(mode.leavesSettings.${name} PROPERTIES LABELS mode
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen" PASS_REGULAR_EXPRESSION "^settings unchanged")
endfunction()
tavrin_leaves_settings(hudpreviewFailed --hudpreview failed --message X)
tavrin_leaves_settings(hudpreviewText --hudpreview --text --backdrop)
tavrin_leaves_settings(hudloop --hudloop --quick --seconds 1)
tavrin_leaves_settings(bugreportpreview --bugreportpreview --snapshot @WORK@/shot.png)
tavrin_leaves_settings(reviewpreview --reviewpreview --snapshot @WORK@/shot.png)
tavrin_leaves_settings(feedbackpreview --reviewpreview --feedback --snapshot @WORK@/shot.png)
tavrin_leaves_settings(settingspreviewLook --settingspreview pill --snapshot @WORK@/shot.png)
tavrin_leaves_settings(settingspreviewGeneral --settingspreview general --fakeupdate 9.9
  --snapshot @WORK@/shot.png)
tavrin_leaves_settings(onboardingpreviewColor --onboardingpreview color --snapshot @WORK@/shot.png)
tavrin_leaves_settings(onboardingpreviewDone --onboardingpreview done --asked
  --snapshot @WORK@/shot.png)
tavrin_leaves_settings(pilldemo --pilldemo --seconds 1)
tavrin_leaves_settings(skindemo --skindemo --seconds 1)
tavrin_leaves_settings(celebratedemo --celebratedemo --updated 2.1 --seconds 1)
tavrin_leaves_settings(effectdemo --effectdemo --faces --seconds 1)
tavrin_leaves_settings(record --pilldemo --clip --record @WORK@/frames --fps 2 --seconds 1)
tavrin_leaves_settings(usage --usage)
tavrin_leaves_settings(process --process --category email hello there)
tavrin_leaves_settings(gamecheck --gamecheck)
tavrin_leaves_settings(prompttest --prompttest hello)
tavrin_leaves_settings(transcribe --transcribe @WORK@/no-such-recording.wav)
# The quality check's own settings are scratch ones, gone with the run.
tavrin_leaves_settings(qualitycheck --qualitycheck --repeat 1)
set_tests_properties(mode.leavesSettings.qualitycheck PROPERTIES
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TAVRIN_LANGUAGE_MODEL_SCRIPT=${qualityModel}")
# A clip that is read runs the dictation chain with settings of its own.
tavrin_leaves_settings(transcribeClip --transcribe ${CMAKE_SOURCE_DIR}/tests/Support/fixtures/silence.wav
  --no-polish)
tavrin_leaves_settings(learntest --learntest)
tavrin_leaves_settings(texttest --texttest)

# The simulated desktop is nobody's session: a mode on it that logs writes no log file.
add_test(NAME mode.simulatedDesktopWritesNoLogFile
  COMMAND sh -c "rm -rf \"$1\"; XDG_STATE_HOME=\"$1\" \"$0\" --settingspreview general --snapshot \"$1.png\" >/dev/null 2>&1; echo \"status $?\"; ls -A \"$1\" 2>/dev/null; true"
    $<TARGET_FILE:tavrin> ${CMAKE_BINARY_DIR}/simulated-state)
set_tests_properties(mode.simulatedDesktopWritesNoLogFile PROPERTIES LABELS mode
  ENVIRONMENT "${selfTestEnvironment}" PASS_REGULAR_EXPRESSION "^status 0\n$")
