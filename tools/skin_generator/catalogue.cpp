/*
 * Lists every skin image as a SkinImage: a file name, a pixel size, a flag and a painting function
 * taken from the images namespace. skinCatalogue fills one list with the window images, then the
 * page images, so the entry order follows those calls. Buttons with hover and pressed looks get
 * one entry per face through addFourStates, which binds each face's state into a lambda around a
 * shared painter. A face with an empty name is skipped, which is how addThreeStates leaves out the
 * disabled face.
 */
#include "catalogue.h"

#include "images.h"

#include <QPainter>

using images::State;

namespace {

// The four faces of a button that has a disabled look.
void addFourStates(std::vector<SkinImage>& list, const QSize& size, const QString& normal,
                   const QString& hover, const QString& pressed, const QString& disabled,
                   const std::function<void(QPainter&, State)>& paint)
{
    // The faces are listed in a fixed order (normal, hover, pressed, disabled), and the entries
    // are appended in that order.
    const std::pair<QString, State> faces[] = {{normal, State::Normal},
                                               {hover, State::Hover},
                                               {pressed, State::Pressed},
                                               {disabled, State::Disabled}};
    for (const auto& [name, state] : faces) {
        if (name.isEmpty())
            continue;
        // The state is copied to a local before capture, because a C++17 lambda cannot capture a
        // structured binding.
        const State faceState = state;
        // paint is captured by value, so each entry keeps its own copy after the reference
        // parameter goes out of scope.
        list.push_back(
            {name, size, true, [paint, faceState](QPainter& p) { paint(p, faceState); }});
    }
}

void addThreeStates(std::vector<SkinImage>& list, const QSize& size, const QString& normal,
                    const QString& hover, const QString& pressed,
                    const std::function<void(QPainter&, State)>& paint)
{
    // The empty disabled name makes addFourStates skip that face, so each call adds three entries.
    addFourStates(list, size, normal, hover, pressed, QString(), paint);
}

void windowImages(std::vector<SkinImage>& list)
{
    // Single-face images use the painter itself, with no state bound.
    list.push_back({"bg.png", {800, 500}, true, images::windowBackground});
    list.push_back({"icon.png", {43, 32}, true, images::applicationIcon});
    list.push_back({"word.png", {97, 15}, true, images::outputFolderCaption});

    // Merge and Split share the 173×58 size and the actionButton painter, and differ only in
    // label: eight entries in all.
    const QSize actionSize(173, 58);
    addFourStates(list, actionSize, "merge-normal-button.png", "merge-hover-button.png",
                  "merge-pressed-button.png", "merge-disabled-button.png",
                  [](QPainter& p, State s) { images::actionButton(p, "Merge", s); });
    addFourStates(list, actionSize, "split-normal-button.png", "split-hover-button.png",
                  "split-pressed-button.png", "split-disabled-button.png",
                  [](QPainter& p, State s) { images::actionButton(p, "Split", s); });

    const QSize tabSize(134, 35);
    // Each tab has two images from images::tab; its boolean chooses the active look.
    list.push_back({"PDF-Merger_nomal.png", tabSize, true,
                    [](QPainter& p) { images::tab(p, "PDF Merger", false); }});
    list.push_back({"PDF-Merger_active.png", tabSize, true,
                    [](QPainter& p) { images::tab(p, "PDF Merger", true); }});
    list.push_back({"PDF-Splitter_normal.png", tabSize, true,
                    [](QPainter& p) { images::tab(p, "PDF Splitter", false); }});
    list.push_back({"PDF-Splitter_active.png", tabSize, true,
                    [](QPainter& p) { images::tab(p, "PDF Splitter", true); }});

    addThreeStates(list, {46, 13}, "about_normal.png", "about_hover.png", "about_pressed.png",
                   images::aboutButton);
    addThreeStates(list, {69, 25}, "openfile_normal.png", "openfile_hover.png",
                   "openfile_pressed.png", images::openFolderButton);
    addThreeStates(list, {27, 23}, "scan_normal.png", "scan_hover.png", "scan_pressed.png",
                   images::browseButton);
    // The third face of the minimise and close buttons is named "active" but painted with
    // State::Pressed.
    addThreeStates(list, {25, 15}, "hide_normal.png", "hide_hover.png", "hide_active.png",
                   images::minimiseButton);
    addThreeStates(list, {25, 15}, "close_normal.png", "close_hover.png", "close_active.png",
                   images::closeButton);
}

void pageImages(std::vector<SkinImage>& list)
{
    // This 24×24 size also serves the lock and damaged markers further down.
    const QSize listButton(24, 24);
    addFourStates(list, listButton, "add-normal.png", "add-hover.png", "add-pressed.png",
                  "add-disabled.png", images::addButton);
    addFourStates(list, listButton, "delete-normal.png", "delete-hover.png", "delete-pressed.png",
                  "delete-diabled.png", images::deleteButton);
    // Up and down share images::arrowButton, with true painting the up arrow.
    addFourStates(list, listButton, "up-normal.png", "Up-hover.png", "Up-pressed.png",
                  "up-disabled.png", [](QPainter& p, State s) { images::arrowButton(p, true, s); });
    addFourStates(list, listButton, "down-normal.png", "Down-hover.png", "Down-pressed.png",
                  "down-disabled.png",
                  [](QPainter& p, State s) { images::arrowButton(p, false, s); });
    addFourStates(list, {14, 14}, "edit-normal.png", "edit-hover.png", "edit-pressed.png",
                  "edit-disabled.png", images::editButton);
    addThreeStates(list, {16, 16}, "open-normal.png", "open-hover.png", "open-pressed.png",
                   images::openSourceButton);

    // In this catalogue the flag is false only here and on the four spin box arrows below.
    list.push_back({"split_page_gb.png", {781, 318}, false, images::splitPageBackground});
    list.push_back(
        {"radioChecked.png", {14, 14}, true, [](QPainter& p) { images::radioIndicator(p, true); }});
    list.push_back({"radioUchecked.png", {14, 14}, true, [](QPainter& p) {
                        images::radioIndicator(p, false);
                    }});
    const QSize spinArrow(14, 13);
    // The first boolean picks up or down and the second picks the pressed look, giving four
    // images.
    list.push_back({"spinboxUp.png", spinArrow, false,
                    [](QPainter& p) { images::spinBoxArrow(p, true, false); }});
    list.push_back({"spinboxUpPress.png", spinArrow, false,
                    [](QPainter& p) { images::spinBoxArrow(p, true, true); }});
    list.push_back({"spinboxDown.png", spinArrow, false,
                    [](QPainter& p) { images::spinBoxArrow(p, false, false); }});
    list.push_back({"spinboxDownPress.png", spinArrow, false,
                    [](QPainter& p) { images::spinBoxArrow(p, false, true); }});
    list.push_back({"lock.png", listButton, true, images::lockMarker});
    list.push_back({"damaged.png", listButton, true, images::damagedMarker});
    list.push_back({"edit-pages.png", {22, 22}, true, images::editPagesIcon});
}

} // namespace

// Each call builds a fresh list, and nothing is cached between calls.
std::vector<SkinImage> skinCatalogue()
{
    std::vector<SkinImage> list;
    windowImages(list);
    pageImages(list);
    return list;
}
