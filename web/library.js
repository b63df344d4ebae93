// JavaScript the game's C++ calls (linked in by emcc --js-library; not served by itself).
mergeInto(LibraryManager.library, {
  // SDL's Web Audio calls these without asking for them; the game always reaches this function.
  cf_page_stopped__deps: ['$autoResumeAudioContext', '$dynCall'],
  // The game stopped on a fault: the page says so instead of showing a frozen canvas.
  cf_page_stopped: function(why) {
    if (Module.onAbort) Module.onAbort(UTF8ToString(why));
  },
});
