// The gallery: every UI control, text in every script the fonts cover, colour mark-up,
// tinted and sorted sprites and a spark burst, for looking at the renderer (--scene Gallery).
#pragma once

void RegisterGalleryScene();
