// Stand-in for the window, presentation, video options, input and textures: what
// start-up, the tick and the exit call of them. Headless, nothing is shown.
#pragma once

struct json_node;

enum input_hotkey { HOTKEY_PAUSE, HOTKEY_FULLSCREEN, HOTKEY_SAVE_STATE, HOTKEY_LOAD_STATE, HOTKEY_MENU };

void input_load_bindings(const json_node* input_section);
void renderer_option(const char* renderer);
void internal_scale_set(int scale);
void scaling_set(int scaling);
void subpixel_set(int mode);
struct filter_params;
void video_apply_settings(int scale, int fullscreen, int scaling, const filter_params* set3d,
                          const filter_params* set2d, int subpixel);
void video_set_fast_forward(int presents_per_second); // 0: no cap
void widescreen_enable();
void widescreen_apply(int on);
int widescreen_columns();
void video_enable_vram_ext();
void video_open_window(int scale, int fullscreen);
void input_init(int input_test);
void gpu_init();
int texture_dump_option(const char* dir);  // 0 when the directory cannot be made
int texture_packs_start(const char* dir);  // 0 when it is not a texture pack
void input_poll();
void input_test_live();
int input_action_pressed(int action);
// Mods' actions, added after the bindings load (which drops them); a binding that is only
// checked is parsed and discarded.
int input_action_add(const char* name, const json_node* binding, const char* context, const char* default_text);
void input_binding_check(const json_node* binding, const char* context);
int input_action_held(int action);
void video_present();
void video_show();
void window_update_title(int paused);
void window_set_title_suffix(const char* suffix);
void window_report();
// The displayed picture as PPM: 1, or 0 when the file cannot be written. The GPU form
// gives -1 without a hardware renderer.
int screenshot_write(const char* path, int* width, int* height);
int gpu_screenshot_write(const char* path, int* width, int* height);
void video_shutdown();
