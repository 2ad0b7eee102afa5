#!/usr/bin/env bash
# Writes the seed inputs of every fuzz target into <seed folder>/<target>/: the binary ones with
# the tree's writers and the tests' fixture makers (fuzz_make_seeds), media files and the FFmpeg
# program's reports with the tree's own FFmpeg program, the shipped data files and the tests'
# resource scripts, and small texts written here. Targets whose first input byte picks a mode get
# their seeds with that byte in front.
#   fuzz/make-seeds.sh <fuzz build folder> <seed folder>
set -euo pipefail
build=$(cd "$1" && pwd)
out=$2
root=$(cd "$(dirname "$0")/.." && pwd)
rm -rf "$out"
mkdir -p "$out"
out=$(cd "$out" && pwd)

"$build/fuzz/fuzz_make_seeds" "$out"

# seed <target> <name> [mode byte as two hex digits]: the standard input, behind the mode byte.
seed() {
  mkdir -p "$out/$1"
  if [ $# -ge 3 ]; then
    { printf "\\x$3"; cat; } > "$out/$1/$2"
  else
    cat > "$out/$1/$2"
  fi
}
seed_file() { [ -f "$3" ] && seed "$1" "$2" ${4:-} < "$3" || true; }

data=$root/data

# ---- Caption files (mode: 0 .txt, 1 .srt, 2 .smi, 3 .cap, 4 .sub) ----
printf 'First line\r\n\r\n  Second line  \r\n' | seed fuzz_captions text.txt 00
printf '\xef\xbb\xbf1\r\n00:00:01,500 --> 00:00:03,000\r\nHello\r\n\r\n2\r\n00:00:04,000 --> 00:00:02,000\r\nBackwards\r\nsecond line\r\n\r\n3\n1:02:03.25 --> 1:02:04\nPoint\n' \
  | seed fuzz_captions subrip.srt 01
printf '<SAMI><BODY>\n<SYNC Start=1000><P Class=enCC>One</P>\n<SYNC Start=2500><P Class=enCC>Two &amp; more</P>\n</BODY></SAMI>\n' \
  | seed fuzz_captions sami.smi 02
printf '{1}{25}Micro DVD\n' | seed fuzz_captions micro.sub 04
if [ -f "$out/fuzz_project_lists/captions.cap" ]; then
  tail -c +2 "$out/fuzz_project_lists/captions.cap" | seed fuzz_captions list.cap 03
fi

# ---- Settings (INI) ----
seed_file fuzz_settings_ini upload.ini "$data/Datas/upload.dat"
printf '\xef\xbb\xbf; play settings\r\n[QREPlaySettings]\r\nputong=1\r\nchuangkoubiaoti="Quoted title"\r\nbeijingse=16777215\r\nanniu1=1\r\n[UserInfoEdit]\r\nxianshiwenzi = 1\r\nZiTi=-13,0,0,0,400,0,0,0,134,3,2,1,2,Arial\r\nxianshineirong=Text\r\n[Empty]\r\n[qreplaysettings]\r\nputong=2\r\n' \
  | seed fuzz_settings_ini play.ini
printf '[a]\nk=v\nk2 = "x"\n;comment\n[b]\n=nokey\nnovalue\n' | seed fuzz_settings_ini plain.ini

# ---- Text tables (mode: 0 tab table, 1 mask list, 2-3 motions, 4 caption styles, 5 line and number lists) ----
for f in cltShapes.dat Transaction.dat Effect/effect.dat Effect/fpinfo.dat Effect/lang_ef/eng.dat; do
  seed_file fuzz_text_tables "table-$(basename "$f")" "$data/Datas/$f" 00
done
seed_file fuzz_text_tables masks.msk "$data/Datas/Masks/init.msk" 01
seed_file fuzz_text_tables motion.dat "$data/Datas/Effect/motion.dat" 02
seed_file fuzz_text_tables capmotion.dat "$data/Datas/Caption/capmotion.dat" 03
seed_file fuzz_text_tables capStyle.dat "$data/Datas/Caption/capStyle.dat" 04
seed_file fuzz_text_tables clptips.dat "$data/Datas/Tips/clptips.dat" 05
printf '1, 2,x3, 44 ,-5\r\n6' | seed fuzz_text_tables numbers.dat 05

# ---- Output profiles (XML) ----
seed_file fuzz_format_profiles format01.dat "$data/Datas/format01.dat"
seed_file fuzz_format_profiles format02.dat "$data/Datas/format02.dat"

# ---- Callout shapes: the table, and its path texts behind a style block ----
seed_file fuzz_callout_shapes cltShapes.dat "$data/Datas/cltShapes.dat"
if [ -f "$data/Datas/cltShapes.dat" ]; then
  n=0
  grep -v '^//' "$data/Datas/cltShapes.dat" | cut -f3 | grep . | head -12 | while IFS= read -r path; do
    n=$((n + 1))
    { printf '\x00\x02\x80\x00\x40\x01\x20\x01\x0f\x19\x30\x20'; printf '%s' "$path"; } | seed fuzz_svg_path "shape$n"
  done
fi
{ printf '\x01\x01\x00\x00\x40\x00\x20\x00\x00\x00\x10\x10'
  printf '<?xml version="1.0"?>\n<svg width="100" height="100">\n<g>\n<path d="M10 10;L90 10 90 90;z"/>\n<rect x="1"/>\n</g>\n</svg>\n'
} | seed fuzz_svg_path file.svg
{ printf '\x00\x03\xff\x00\x80\x00\x40\x01\x2d\x00\x3f\x3f'; printf 'M0 50;a100 100;S30 10 60 90 100 50;c10 0 20 0 30 10;h20;v-20;l5 5; M0 0;H100;V100;Z'; } \
  | seed fuzz_svg_path relative

# ---- Resource scripts: the shipped module and the tests' scripts ----
seed_file fuzz_resource_script eng.dat "$data/Lang/eng.dat"
seed_file fuzz_resource_script ger.dat "$root/tests/platform/res/fixtures/Lang/ger.dat"
seed_file fuzz_resource_script dialogs.dat "$root/tests/platform/user/fixtures/Dialogs.dat"
{ printf '#include "ids.h"\nSTRINGTABLE\nBEGIN\n  IDS_A "A \\"quoted\\" text"\n  IDS_A + 1, "B"\nEND\n'
  printf '1 MENU\nBEGIN\n  POPUP "&File"\n  BEGIN\n    MENUITEM "&Open", 100\n    MENUITEM SEPARATOR\n  END\nEND\n'
  printf '\0#pragma once\n#define IDS_A 300\n'
} | seed fuzz_resource_script include.dat

# ---- Media (the player library) and the FFmpeg program's reports ----
ffmpeg=$build/Montaro/ffmpeg
media=$out/.media
mkdir -p "$media"
make_media() {  # make_media <name> <ffmpeg arguments...>
  local name=$1
  shift
  "$ffmpeg" -y -f lavfi -i "testsrc=size=32x24:rate=25:duration=0.12" -f lavfi \
    -i "sine=frequency=440:sample_rate=22050:duration=0.12" "$@" "$media/$name" > /dev/null 2>&1 || true
}
if [ -x "$ffmpeg" ]; then
  make_media flv1-mp3.flv -vcodec flv -acodec libmp3lame -ar 22050
  make_media mpeg4-pcm.avi -vcodec mpeg4 -acodec pcm_s16le
  make_media mjpeg-alaw.mov -vcodec mjpeg -acodec pcm_alaw
  make_media mpeg2-mp2.mpg -vcodec mpeg2video -acodec mp2 -ar 44100
  # Samples that are not square, and a display matrix: the picture's shown size comes from both.
  make_media wide-samples-turned.mp4 -vcodec mpeg4 -aspect 16:9 -metadata:s:v rotate=90 -acodec aac
  make_media tone.wav -vn -acodec pcm_s16le
  make_media tone.mp3 -vn -acodec libmp3lame
  # The damaged FLVs that broke the player library, made from a longer clip of that kind (enough
  # MP3 frames to change the sound's format on the way).
  "$ffmpeg" -y -f lavfi -i "testsrc=size=64x48:rate=25:duration=2" -f lavfi \
    -i "sine=frequency=440:sample_rate=44100:duration=2" -vcodec flv -acodec libmp3lame -ac 2 \
    "$out/.flv-source.flv" > /dev/null 2>&1 || true
  if [ -s "$out/.flv-source.flv" ]; then
    "$build/fuzz/fuzz_make_seeds" --damaged-flv "$out/.flv-source.flv" "$media" || true
  fi
  rm -f "$out/.flv-source.flv"
  # A video whose pictures never decode: its picture bytes blank, its streams and index whole.
  "$build/fuzz/fuzz_make_seeds" --blank-pictures "$media/mpeg4-pcm.avi" "$media/blank-pictures.avi" || true
  mode=0
  for f in "$media"/*; do
    [ -s "$f" ] || continue
    name=$(basename "$f")
    seed fuzz_player "$name" "$(printf '%02x' $((mode % 8)))" < "$f"
    # The first picture's roads: each of the four, and a clip's reader seeking a tenth of a second in.
    for road in 00 01 02 03 07; do
      seed fuzz_first_picture "$road-$name" "$road" < "$f"
    done
    mode=$((mode + 3))
    "$ffmpeg" -i "$f" > /dev/null 2> "$media/report.txt" || true
    seed fuzz_media_report "info-$name.txt" < "$media/report.txt"
    "$ffmpeg" -y -i "$f" -vframes 1 -f image2 "$media/frame.jpg" > /dev/null 2> "$media/report.txt" || true
    seed fuzz_media_report "frame-$name.txt" < "$media/report.txt"
  done
fi
rm -rf "$media"

# The inputs that once made a target fail (fuzz/regressions/<target>/), kept as seeds so that every
# run tries them and what grows from them again.
for dir in "$root"/fuzz/regressions/fuzz_*; do
  [ -d "$dir" ] || continue
  name=$(basename "$dir")
  mkdir -p "$out/$name"
  for f in "$dir"/*; do
    [ -f "$f" ] && cp "$f" "$out/$name/regression-$(basename "$f")"
  done
done

# Every target has a folder, so a run starts from its seeds or from nothing.
for bin in "$build"/fuzz/fuzz_*; do
  name=$(basename "$bin")
  [ "$name" = fuzz_make_seeds ] && continue
  mkdir -p "$out/$name"
done
