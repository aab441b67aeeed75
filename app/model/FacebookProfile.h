#pragma once

#include <string>

namespace kelmora {

// The Facebook profile of the logged-in user, as the social bridge receives it.
struct FacebookProfile {
  std::string id;
  std::string name;
  std::string gender;
  std::string locationName;
  std::string email;
};

}  // namespace kelmora
