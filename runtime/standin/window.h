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
void video_open_window(int scale, int fullscreen);
void input_init(int input_test);
void gpu_init();
int texture_dump_option(const char* dir);  // 0 when the directory cannot be made
int texture_packs_start(const char* dir);  // 0 when it is not a texture pack
void input_poll();
void input_test_live();
int input_action_pressed(int action);
void video_present();
void video_show();
void window_update_title(int paused);
void window_report();
void video_shutdown();
