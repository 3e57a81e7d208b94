#!/bin/sh
# Draws the console's splash picture (500 by 320, the splash window's size) with
# ImageMagick: a blue gradient with the program's name and maker, as an uncompressed
# 24-bit BMP, which is what the console reads.
set -eu
out=$1
convert -size 500x320 gradient:'#16335c-#3d78b8' \
  -fill '#f4f6fa' -font DejaVu-Sans-Bold -pointsize 40 -gravity center -annotate +0-40 'Orbanel Control' \
  -fill '#c9d6ea' -font DejaVu-Sans -pointsize 18 -annotate +0+12 'the forms output server console' \
  -fill '#c9d6ea' -pointsize 14 -gravity south -annotate +0+18 'Vorlane Systems' \
  -stroke '#f4f6fa' -strokewidth 2 -fill none -draw 'line 100,190 400,190' \
  -type truecolor -compress none "BMP3:$out"
