// A scene's words rendered as it loads: a hidden view's texts, in the stored language, are ready
// when the view opens, even after a countdown has churned through the text cache meanwhile.
#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "menu_support.h"
#include "platform/render/scene_renderer.h"
#include "platform/ui/fonts.h"
#include "platform/ui/ui.h"

namespace cf {
namespace {

const char* kStage = R"({"name": "Stage", "objects": [
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Countdown", "rect": {"anchor": [0.5, 1], "position": [0, -80], "size": [300, 100]},
         "components": [{"type": "Text", "text": "30", "fontSize": 60}]},
        {"name": "ClearView", "active": false, "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1]},
         "children": [
            {"name": "Heading", "rect": {"anchor": [0.5, 0.5], "position": [0, 200],
                                         "size": [640, 120]},
             "components": [{"type": "Text", "text": "Stage clear", "fontSize": 80},
                            {"type": "Translator", "JText": "ステージクリア",
                             "EText": "Stage clear"}]},
            {"name": "Next", "rect": {"anchor": [0.5, 0.5], "position": [0, 0], "size": [400, 100]},
             "components": [{"type": "Text", "text": "Next stage", "fontSize": 44}]}]}]}]})";

// The window's drawing path into a 500 × 888 surface, with its own text cache.
struct Drawing {
    Drawing() {
        surface = SDL_CreateRGBSurfaceWithFormat(0, 500, 888, 32, SDL_PIXELFORMAT_ARGB8888);
        renderer = SDL_CreateSoftwareRenderer(surface);
        scene = std::make_unique<SceneRenderer>(renderer,
                                                std::filesystem::path(CURVEFIRE_ASSET_DIR) / "art");
    }
    ~Drawing() {
        scene.reset();
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
    // Lines the font was asked for (each made into a texture) so far.
    size_t fontCalls() const {
        const FontCache::Stats s = scene->fonts()->stats();
        return s.hits + s.misses;
    }

    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<SceneRenderer> scene;
};

using PreparedTexts = testing::MenuTest;

TEST_F(PreparedTexts, AHiddenViewsWordsAreReadyInTheStoredLanguageWhenItOpens) {
    const PixelRect output{0, 0, 500, 888};
    for (const bool prepared : {true, false}) {
        SCOPED_TRACE(prepared ? "prepared at load" : "not prepared");
        Drawing drawing;
        store->setInt("Lang", 1);
        openScene("Stage", kStage);
        if (prepared) drawing.scene->prepareTexts(*engine, output);
        Text* countdown = engine->find("Canvas/Countdown")->getComponent<Text>();
        // More distinct countdown lines than the renderer keeps.
        for (int i = 0; i < 500; ++i) {
            countdown->text = std::to_string(30000 - i);
            frames(1);
            drawing.scene->draw(*engine, output);
        }
        engine->find("Canvas/ClearView")->setActive(true);
        frames(1);
        const Text* heading = engine->find("Canvas/ClearView/Heading")->getComponent<Text>();
        ASSERT_EQ(heading->text, "ステージクリア");
        const size_t before = drawing.fontCalls();
        drawing.scene->draw(*engine, output);
        if (prepared) {
            EXPECT_EQ(drawing.fontCalls(), before) << "the view's lines were rendered at load";
        } else {
            EXPECT_EQ(drawing.fontCalls(), before + 2) << "the heading and the button, now";
        }
    }
}

}  // namespace
}  // namespace cf
