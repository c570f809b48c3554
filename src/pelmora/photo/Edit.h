// pelmora::photo::Edit: one edit of a photo (the fields the metadata code touches; the photo library adds the rest).
#pragma once

#include <memory>

#include "corvane/adjustments/AdjustmentsModel.h"

namespace pelmora::photo {

class Photo;

class Edit {
 public:
  explicit Edit(std::shared_ptr<Photo> photo)
      : photo(std::move(photo)), adjustments(std::make_shared<corvane::AdjustmentsModel>()) {}

  std::shared_ptr<Photo> photo;
  std::shared_ptr<corvane::AdjustmentsModel> adjustments;
};

}  // namespace pelmora::photo
