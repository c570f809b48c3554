/* The records and entry points of the object-detector library that the program loads at run time.
   The library is built by the project from this header; the program and the library must agree on
   these layouts, since `network` is passed by value. */
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

typedef struct box {
  float x, y, w, h; /* centre and size, relative to the network input */
} box;

typedef struct detection {
  box bbox;
  int classes;
  float *prob; /* one probability per class */
  float *mask;
  float objectness;
  int sort_class;
} detection;

typedef enum { DEFAULT_NMS = 0, GREEDY_NMS = 1, DIOU_NMS = 2, CORNERS_NMS = 3 } NMS_KIND;

typedef struct layer {
  int classes;
  NMS_KIND nms_kind;
  float beta_nms;
} layer;

typedef struct network {
  int n; /* layer count */
  int batch;
  int w, h, c;
  layer *layers;
  void *state; /* the back end's own */
} network;

typedef network *(*load_network_fn)(char *cfg, char *weights, int clear);
typedef network *(*load_network_custom_fn)(char *cfg, char *weights, int clear, int batch);
typedef void (*free_network_fn)(network net);
typedef float *(*network_predict_fn)(network net, float *input);
typedef detection *(*get_network_boxes_fn)(network *net, int w, int h, float thresh, float hier, int *map,
                                           int relative, int *num, int letter);
typedef void (*free_detections_fn)(detection *dets, int n);
typedef void (*set_batch_network_fn)(network *net, int b);
typedef void (*do_nms_obj_fn)(detection *dets, int total, int classes, float thresh);
typedef void (*do_nms_sort_fn)(detection *dets, int total, int classes, float thresh);
typedef void (*diounms_sort_fn)(detection *dets, int total, int classes, float thresh, NMS_KIND nms_kind,
                                float beta1);

#ifdef __cplusplus
}
#endif
