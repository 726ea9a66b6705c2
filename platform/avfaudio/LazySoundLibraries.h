/*
 * Each macro turns a call to a libsndfile or ALSA function into QUILLORA_LAZY with its library's
 * file name, so the including code resolves those functions through LazyLibrary instead of linking
 * against them. It comes after the libraries' own headers because from here on the preprocessor
 * rewrites every later use of these names, which would otherwise reach the headers' declarations
 * too. The file names here match those the player passes to LazyLibrary::load before it calls into
 * either library.
 */
#pragma once
// The sound-file reader (with its eight codec libraries) and the sound system, opened when they are
// first used: a file first spoken into the microphone or played, a capture device first opened.
// Included after <sndfile.h> and <alsa/asoundlib.h>, by the files that call them.

#include "platform/foundation/LazyLibrary.h"

// Functions of libsndfile, the library that reads the sound files.
#define sf_close QUILLORA_LAZY("libsndfile.so.1", sf_close)
#define sf_open QUILLORA_LAZY("libsndfile.so.1", sf_open)
#define sf_readf_float QUILLORA_LAZY("libsndfile.so.1", sf_readf_float)
#define sf_strerror QUILLORA_LAZY("libsndfile.so.1", sf_strerror)
// Functions of ALSA; a function added here must be named after the same library file as the rest.
#define snd_lib_error_set_handler QUILLORA_LAZY("libasound.so.2", snd_lib_error_set_handler)
#define snd_pcm_close QUILLORA_LAZY("libasound.so.2", snd_pcm_close)
#define snd_pcm_drain QUILLORA_LAZY("libasound.so.2", snd_pcm_drain)
#define snd_pcm_drop QUILLORA_LAZY("libasound.so.2", snd_pcm_drop)
// The hardware-parameter calls are not used by the player, which sets its device up in one
// snd_pcm_set_params call.
#define snd_pcm_hw_params QUILLORA_LAZY("libasound.so.2", snd_pcm_hw_params)
#define snd_pcm_hw_params_any QUILLORA_LAZY("libasound.so.2", snd_pcm_hw_params_any)
#define snd_pcm_hw_params_set_access QUILLORA_LAZY("libasound.so.2", snd_pcm_hw_params_set_access)
#define snd_pcm_hw_params_set_buffer_time_near                                                               \
    QUILLORA_LAZY("libasound.so.2", snd_pcm_hw_params_set_buffer_time_near)
#define snd_pcm_hw_params_set_channels QUILLORA_LAZY("libasound.so.2", snd_pcm_hw_params_set_channels)
#define snd_pcm_hw_params_set_format QUILLORA_LAZY("libasound.so.2", snd_pcm_hw_params_set_format)
#define snd_pcm_hw_params_set_period_time_near                                                               \
    QUILLORA_LAZY("libasound.so.2", snd_pcm_hw_params_set_period_time_near)
#define snd_pcm_hw_params_set_rate QUILLORA_LAZY("libasound.so.2", snd_pcm_hw_params_set_rate)
#define snd_pcm_hw_params_set_rate_resample                                                                  \
    QUILLORA_LAZY("libasound.so.2", snd_pcm_hw_params_set_rate_resample)
#define snd_pcm_hw_params_sizeof QUILLORA_LAZY("libasound.so.2", snd_pcm_hw_params_sizeof)
#define snd_pcm_open QUILLORA_LAZY("libasound.so.2", snd_pcm_open)
#define snd_pcm_readi QUILLORA_LAZY("libasound.so.2", snd_pcm_readi)
#define snd_pcm_recover QUILLORA_LAZY("libasound.so.2", snd_pcm_recover)
#define snd_pcm_set_params QUILLORA_LAZY("libasound.so.2", snd_pcm_set_params)
#define snd_pcm_writei QUILLORA_LAZY("libasound.so.2", snd_pcm_writei)
