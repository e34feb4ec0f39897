#!/usr/bin/env bash
# double_check.sh EMULATOR GRAPH_TEST FIXTURE_DIR W H: runs the graph
# test's doubling case, which leaves its input and output frames in the
# fixture folder; the output's blue, green and red equal ffmpeg's
# nearest-neighbour doubling of the input (RGB32's fourth byte carries no
# meaning, and ffmpeg's alpha path rounds it on its own).
set -u
emu=$1 exe=$2 dir=$3/vdubwrap w=$4 h=$5
rm -f "$dir/double_in.bgra" "$dir/double_out.bgra"
MVX_FIXTURE_DIR=$3 "$emu" "$exe" --gtest_filter=VdubwrapGraph.DoublingPluginRetypesTheOutput >/dev/null || {
    echo "the graph test's doubling case failed"; exit 1; }
[ -s "$dir/double_in.bgra" ] && [ -s "$dir/double_out.bgra" ] || { echo "graph test outputs missing in $dir"; exit 1; }
ffmpeg -v error -y -f rawvideo -pix_fmt bgra -s ${w}x${h} -i "$dir/double_in.bgra" \
    -vf scale=iw*2:ih*2:flags=neighbor -f rawvideo -pix_fmt bgr24 "$dir/double_ffmpeg.bgr" || exit 1
ffmpeg -v error -y -f rawvideo -pix_fmt bgra -s $((w * 2))x$((h * 2)) -i "$dir/double_out.bgra" \
    -f rawvideo -pix_fmt bgr24 "$dir/double_out.bgr" || exit 1
if cmp -s "$dir/double_ffmpeg.bgr" "$dir/double_out.bgr"; then
    echo "doubled frame equals ffmpeg's"
else
    echo "doubled frame differs from ffmpeg's: $(cmp -l "$dir/double_ffmpeg.bgr" "$dir/double_out.bgr" | wc -l) bytes"
    exit 1
fi
