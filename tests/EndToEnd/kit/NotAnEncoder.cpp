// A library put where the MP3 encoder's library is looked for first, which is not that library:
// it has none of the encoder's entry points, so the encoder cannot start.
extern "C" int montaro_not_an_mp3_encoder() { return 0; }
