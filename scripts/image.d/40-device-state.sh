# The kernel's device files the player reads and writes, with the values of an idle
# device: headset unplugged, no optical cable, battery discharging, no computer on the
# USB port, codec at its power-on levels, backlight at 70 %, CPU at the music range.
# Files already present are left alone, so state the simulator or the player wrote
# survives a rebuild of the image.
set -euo pipefail
root="$ZELIO_IMAGE"

state() {  # state DEVICE-PATH TEXT: creates the file with TEXT unless it exists
  local file="$root$1"
  mkdir -p "$(dirname "$file")"
  [ -e "$file" ] || printf '%s' "$2" >"$file"
}

codec=/sys/class/codec
state $codec/cs4398_volume $'165165\n'
state $codec/codec_mute $'0\n'
state $codec/line_mute $'1\n'
state $codec/codec_mode $'1\n'
state $codec/codec_filt $'1\n'
state $codec/codec_power $'1\n'
state $codec/codec_spif $'0\n'

state /sys/class/switch/h2w/state $'0\n'
state /sys/devices/backlight.15/backlight/rk28_bl/brightness $'149\n'

cpufreq=/sys/devices/system/cpu/cpu0/cpufreq
state $cpufreq/scaling_min_freq $'216000\n'
state $cpufreq/scaling_max_freq $'408000\n'

state /sys/class/android_usb/android0/state $'DISCONNECTED\n'
# The two logical units a computer sees in card-reader mode; the player writes the
# exported block device's path into each file.
state /sys/class/android_usb/f_mass_storage/lun/file ''
state /sys/class/android_usb/f_mass_storage/lun1/file ''

state /sys/class/power_supply/rk-bat/status $'Discharging\n'
state /sys/class/power_supply/rk-bat/capacity $'80\n'

# The XMOS bridge's playback node (dev/snd/pcmC3D0p) appears only while it is attached.
mkdir -p "$root/dev/snd"
