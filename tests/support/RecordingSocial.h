#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/social/SocialService.h"

namespace testing_support {

// A social-sharing service that offers the e-mail composer (or not) and records what it is
// asked to open. Facebook and Twitter are not offered.
class RecordingSocial : public platform::SocialService {
 public:
  explicit RecordingSocial(bool email) : emailOffered(email) {}

  bool facebookSupported() const override { return false; }
  void initFacebook(const std::string&, const std::string&) override {}
  void setFacebookListener(FacebookListener) override {}
  bool facebookAuthenticated() const override { return false; }
  void authenticateFacebook(const std::string&) override {}
  void logoutFacebook() override { ++facebookLogouts; }
  void requestFacebook(const std::string&, const Parameters&) override {}
  void postFacebookPhoto(const std::string&, const platform::PixelBufferPtr&) override {}
  // Kept for the test to answer, as the network would at a later tick.
  bool fetchPicture(const std::string& address, PictureCallback done) override {
    fetches.push_back({address, std::move(done)});
    return true;
  }
  struct Fetch {
    std::string address;
    PictureCallback done;
  };
  std::vector<Fetch> fetches;

  bool twitterAvailable() const override { return false; }
  void composeTweet(const std::string&, const platform::PixelBufferPtr&) override {}

  bool emailAvailable() const override { return emailOffered; }
  void composeEmail(const platform::EmailMessage& message) override { emails.push_back(message); }

  // Whether the composer is offered; a test may change it (a mail program installed later).
  bool emailOffered;
  std::vector<platform::EmailMessage> emails;
  int facebookLogouts = 0;
};

}  // namespace testing_support
